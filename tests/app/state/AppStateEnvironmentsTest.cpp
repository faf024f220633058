/*
 * Checks how AppState keeps named sets of environment variables, sealed in the user defaults under
 * an index and one key per set. The fixture shares one key store and one defaults object among all
 * states it makes, so making a second state stands for a restart. By swapping the key, locking it
 * or altering stored bytes, the tests separate three troubles: data that no longer opens, a key
 * that is away for now, and one damaged set among good ones. In each case the stored bytes must
 * survive until the user deletes the set or starts a new store.
 */
#include "AppStateTestSupport.h"

#include "app/base/Base64.h"
#include "app/base/Json.h"
#include "app/secrets/EncryptedCodableStore.h"
#include "app/secrets/SymmetricKeyStoreError.h"
#include "support/CaseName.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace pallinor::test {
namespace {

// A key store whose key can be swapped or made unavailable, as a keychain may.
class SwitchableKeyStore final : public SymmetricKeyStore {
public:
    // The call is counted before the availability check, so refused requests count too.
    SymmetricKey loadOrCreateKey() override {
        ++calls;
        if (!available) {
            throw SymmetricKeyStoreError(SymmetricKeyStoreError::Kind::itemLocked, "locked");
        }
        return key.key();
    }
    // A fresh in-memory store brings another key, so whatever was sealed with the earlier one no
    // longer opens.
    void replaceKey() { key = InMemorySymmetricKeyStore(); }

    InMemorySymmetricKeyStore key;
    bool available = true;
    int calls = 0;
};

class AppStateEnvironmentsTest : public AppStateTest {
protected:
    // The key store must be in place before makeState, so each test makes its own state instead of
    // the constructor doing it.
    AppStateEnvironmentsTest() { keyStore = switchable; }

    // Rebuilds the storage keys from the sets now shown, in their order. A set "old" gives
    // "savedEnvironment.old::" followed by its id, so a key changes with the name and must be
    // taken again after a rename.
    std::vector<std::string> environmentKeys() const {
        std::vector<std::string> keys;
        for (const auto& environment : state->environments()) {
            keys.push_back("savedEnvironment." + environment.name + "::" + environment.id.text());
        }
        return keys;
    }

    // Edits the current set, whichever that is; a different name renames it. The rows own the
    // items and the pointers only borrow them for the call. Growing the vector moves the
    // unique_ptrs but not the items, so the earlier pointers stay valid.
    void setVariables(const std::string& name, const std::vector<EnvVarItemData>& variables) {
        std::vector<std::unique_ptr<EnvVarItem>> rows;
        std::vector<const EnvVarItem*> pointers;
        for (const EnvVarItemData& variable : variables) {
            rows.push_back(std::make_unique<EnvVarItem>(variable.key, variable.value, variable.keyOnly));
            pointers.push_back(rows.back().get());
        }
        state->updateCurrentEnvironment(name, pointers);
    }

    std::shared_ptr<SwitchableKeyStore> switchable = std::make_shared<SwitchableKeyStore>();
    std::unique_ptr<AppState> state = nullptr;
};

TEST_F(AppStateEnvironmentsTest, SetsSurviveAReloadWithTheirNamesIdentifiersAndVariables) {
    state = makeState();
    // The name contains the same "::" that separates name and id in the storage key, which shows
    // that reading a key back copes with it.
    state->createNewEnvironment("dev::eu/west");
    const UUID first = *state->currentEnvironmentID();
    // The three rows cover a value that must be dropped, a placeholder typed as a value, and a
    // blank key that must not be filtered out.
    setVariables("dev::eu/west", {{"TOKEN", "secret", true}, {"MODE", "<KeyOnly>", false}, {" ", "blank", false}});
    // Equal names are allowed, since the id keeps the sets and their keys apart.
    state->createNewEnvironment("dev::eu/west");
    state->createNewEnvironment("empty");
    EXPECT_EQ(state->environments().size(), 3u);

    const auto reloaded = makeState();
    ASSERT_EQ(reloaded->environments().size(), 3u);
    // The choice of the current set is not stored, so a restart begins with none.
    EXPECT_FALSE(reloaded->currentEnvironmentID());
    const Environment& loaded = reloaded->environments().front();
    EXPECT_EQ(loaded.id, first);
    EXPECT_EQ(loaded.name, "dev::eu/west");
    ASSERT_EQ(loaded.variables.size(), 3u);
    // Key-only both ways: the flag brings the placeholder, the placeholder brings the flag.
    EXPECT_TRUE(loaded.variables[0].keyOnly);
    // The secret was replaced by the placeholder before saving, so a key-only value does not come
    // back from storage.
    EXPECT_EQ(loaded.variables[0].value, "<KeyOnly>");
    EXPECT_TRUE(loaded.variables[1].keyOnly);
    EXPECT_EQ(loaded.variables[2].key, " ");
    EXPECT_EQ(reloaded->environments()[1].name, "dev::eu/west");
    EXPECT_NE(reloaded->environments()[1].id, first);
    EXPECT_TRUE(reloaded->environments()[2].variables.empty());
    for (const std::string& key : environmentKeys()) {
        EXPECT_TRUE(defaults->contains(key)) << key;
    }
}

TEST_F(AppStateEnvironmentsTest, RenameMovesTheValueToTheNewKey) {
    state = makeState();
    state->createNewEnvironment("old");
    // Taken before the rename, because environmentKeys() would afterwards give only the new key.
    const std::string oldKey = environmentKeys().front();
    setVariables("new", {{"A", "1", false}});
    EXPECT_FALSE(defaults->contains(oldKey));
    EXPECT_TRUE(defaults->contains(environmentKeys().front()));
    // A newly made state reads the value through the index, so the index must have followed the
    // rename too.
    EXPECT_EQ(makeState()->environments().front().variables.front().value, "1");
}

TEST_F(AppStateEnvironmentsTest, DeletingTheCurrentSetSelectsTheFirstRemaining) {
    state = makeState();
    state->createNewEnvironment("a");
    const UUID a = *state->currentEnvironmentID();
    state->createNewEnvironment("b");
    const UUID b = *state->currentEnvironmentID();
    state->createNewEnvironment("c");
    const UUID c = *state->currentEnvironmentID();
    // The set "c" is still the last one here, so back() is its key; it is needed after the set has
    // gone.
    const std::string cKey = environmentKeys().back();

    state->setCurrentEnvironmentID(a);
    state->deleteEnvironment(a);
    EXPECT_EQ(state->currentEnvironmentID(), b);
    state->deleteEnvironment(c);
    // Deleting a set that is not current leaves the selection alone.
    EXPECT_EQ(state->currentEnvironmentID(), b);
    EXPECT_FALSE(defaults->contains(cKey));
    state->deleteEnvironment(b);
    // With no set left there is nothing to fall back on, so the selection is cleared.
    EXPECT_FALSE(state->currentEnvironmentID());
    EXPECT_TRUE(makeState()->environments().empty());
}

// The same words serve a replaced key and altered bytes, because opening sealed data fails alike
// for both and the cause cannot be told.
const std::string unopenableText = "The saved data does not open with the stored key: the key was replaced or the "
                                   "data is damaged.";

TEST_F(AppStateEnvironmentsTest, AReplacedKeyShowsTheProblemRefusesEditsAndANewStoreSetsTheOldDataAside) {
    state = makeState();
    state->createNewEnvironment("kept");
    setVariables("kept", {{"TOKEN", "s3cret", false}});
    const std::string key = environmentKeys().front();
    // Both sealed values are copied while they still open, to compare them byte for byte later.
    const auto index = defaults->getData("savedEnvironmentIndex");
    const auto value = defaults->getData(key);

    switchable->replaceKey();
    // The state is made anew because the sets are read, and the wrong key noticed, when it loads.
    state = makeState();
    EXPECT_TRUE(state->environments().empty());
    EXPECT_EQ(state->environmentStoreProblem(), "The saved environments cannot be opened. " + unopenableText);
    EXPECT_TRUE(state->canStartNewEnvironmentStore());
    // Creating a set would write a new index over the one that cannot be opened, so it is refused
    // and the stored index stays as it was.
    state->createNewEnvironment("new");
    EXPECT_TRUE(state->environments().empty());
    EXPECT_FALSE(state->currentEnvironmentID());
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);

    state->startNewEnvironmentStore();
    EXPECT_EQ(state->environmentStoreProblem(), std::nullopt);
    EXPECT_FALSE(state->canStartNewEnvironmentStore());
    EXPECT_FALSE(defaults->contains("savedEnvironmentIndex"));
    EXPECT_FALSE(defaults->contains(key));
    // Kept beside the settings exactly as sealed, so the old key, if it turns up, still opens them.
    const std::vector<std::string> kept = fileNamesIn(folder.path() / "settings");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().rfind("savedEnvironments.unreadable-", 0), 0u) << kept.front();
    const Json aside = parseJson(readFile(folder.path() / "settings" / kept.front()));
    // Two entries: the index and the single set, each under its own storage key.
    EXPECT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside.at("savedEnvironmentIndex"), encodeBase64(*index));
    EXPECT_EQ(aside.at(key), encodeBase64(*value));

    state->createNewEnvironment("new");
    // The new set was sealed with the replacement key, and a further state opens it, so the new
    // store is fully usable.
    ASSERT_EQ(makeState()->environments().size(), 1u);
    EXPECT_EQ(makeState()->environments().front().name, "new");
}

TEST_F(AppStateEnvironmentsTest, AnUnavailableKeyRefusesChangesKeepsWhatIsShownAndOffersNoNewStore) {
    state = makeState();
    state->createNewEnvironment("kept");
    const auto index = defaults->getData("savedEnvironmentIndex");

    // The state has already loaded its sets, so this shows what happens when the key goes away
    // during use.
    switchable->available = false;
    state->createNewEnvironment("lost");
    const std::string keyText = "The key that opens the saved data is not available. The keyring that holds the "
                                "encryption key is locked.";
    EXPECT_EQ(state->environmentStoreProblem(), "The change could not be saved. " + keyText);
    // The new set is not shown either: the list changes only if the change could be saved.
    ASSERT_EQ(state->environments().size(), 1u);
    EXPECT_EQ(state->environments().front().name, "kept");
    // Deleting also has to write the index, so it is refused like creating.
    state->deleteEnvironment(state->environments().front().id);
    EXPECT_EQ(state->environments().size(), 1u);
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);

    // This state meets the locked key while loading, so it has no earlier list to show and reports
    // a different first sentence.
    const auto locked = makeState();
    EXPECT_TRUE(locked->environments().empty());
    EXPECT_EQ(locked->environmentStoreProblem(), "The saved environments cannot be opened. " + keyText);
    // A locked key may come back and open everything, so setting the data aside is not offered,
    // and the call below does nothing.
    EXPECT_FALSE(locked->canStartNewEnvironmentStore());
    locked->startNewEnvironmentStore();
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "settings"));

    switchable->available = true;
    // Loading again is enough to recover: it clears the problem and brings the set back without a
    // new state.
    locked->loadEnvironments();
    EXPECT_EQ(locked->environmentStoreProblem(), std::nullopt);
    ASSERT_EQ(locked->environments().size(), 1u);
    EXPECT_EQ(locked->environments().front().name, "kept");
}

TEST_F(AppStateEnvironmentsTest, ANewStoreThatCannotBeSetAsideRemovesNothing) {
    state = makeState();
    state->createNewEnvironment("kept");
    const auto index = defaults->getData("savedEnvironmentIndex");
    // A plain file with the folder's name keeps the folder from being made, so setting the old
    // data aside must fail.
    writeFile(folder.path() / "settings", "a file where the folder belongs");
    switchable->replaceKey();
    state = makeState();
    state->startNewEnvironmentStore();
    ASSERT_TRUE(state->environmentStoreProblem());
    EXPECT_EQ(state->environmentStoreProblem()->rfind("The saved environments that cannot be opened could not be set "
                                                      "aside, so no new store was started. ",
                                                      0),
              0u)
        << *state->environmentStoreProblem();
    // The old entries are removed only after the copy is written, so a failed copy costs nothing
    // and the user may try again.
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);
    EXPECT_TRUE(state->canStartNewEnvironmentStore());
}

// One kind of damage to a stored set. The function gets the sealed bytes and a store with the
// right key, and returns the bytes to put in their place; text is the message the set must then
// show.
struct DamageCase {
    const char* name;
    std::function<UserDefaults::Data(UserDefaults::Data sealed, const EncryptedCodableStore& store)> damage;
    std::string text;
};

class DamagedSetTest : public AppStateEnvironmentsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSetTest, IsShownDamagedAndItsStoredBytesNeverChangeUntilItIsDeleted) {
    state = makeState();
    state->createNewEnvironment("first");
    setVariables("first", {{"A", "1", false}});
    state->createNewEnvironment("damaged");
    setVariables("damaged", {{"TOKEN", "s3cret", false}});
    // The newest set is the current one and the last in the list, so the id and the key taken here
    // belong to the same set.
    const UUID damagedID = *state->currentEnvironmentID();
    const std::string damagedKey = environmentKeys().back();
    const UserDefaults::Data damagedBytes =
        GetParam().damage(*defaults->getData(damagedKey), EncryptedCodableStore(keyStore));
    // Only this entry is altered; the index and the first set still open, so the trouble must stay
    // with one set.
    defaults->setData(damagedKey, damagedBytes);

    state = makeState();
    ASSERT_EQ(state->environments().size(), 2u);
    const Environment& shown = state->environments()[1];
    EXPECT_EQ(shown.name, "damaged");
    // The name is still known, but no variables are shown, and the damage text explains why.
    EXPECT_TRUE(shown.variables.empty());
    EXPECT_EQ(shown.damage, GetParam().text);
    EXPECT_EQ(state->environments()[0].damage, std::nullopt);
    EXPECT_EQ(state->environmentStoreProblem(), std::nullopt);

    // Creating and editing the others, and trying to edit the damaged one, leave its bytes alone.
    state->createNewEnvironment("third");
    setVariables("third", {{"B", "2", false}});
    state->setCurrentEnvironmentID(state->environments()[0].id);
    setVariables("first renamed", {{"A", "1b", false}});
    state->setCurrentEnvironmentID(damagedID);
    // Neither the new name nor the variable is taken. Saving either would replace the sealed
    // bytes, which might still be recovered.
    setVariables("damaged renamed", {{"X", "y", false}});
    EXPECT_EQ(state->environments()[1].name, "damaged");
    EXPECT_EQ(defaults->getData(damagedKey), damagedBytes);

    // The index was written several times since the damage, and the damaged set must still be
    // listed in its place with the same message.
    const auto reloaded = makeState();
    ASSERT_EQ(reloaded->environments().size(), 3u);
    EXPECT_EQ(reloaded->environments()[0].name, "first renamed");
    EXPECT_EQ(reloaded->environments()[1].damage, GetParam().text);
    EXPECT_EQ(reloaded->environments()[2].variables.front().value, "2");

    // Deletion is the one change a damaged set accepts, and it removes the stored bytes as well.
    state->deleteEnvironment(damagedID);
    EXPECT_FALSE(defaults->contains(damagedKey));
    EXPECT_EQ(makeState()->environments().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedSetTest,
                         ::testing::Values(DamageCase{"one byte altered",
                                                      [](UserDefaults::Data sealed, const EncryptedCodableStore&) {
                                                          // Flipping a single bit is enough, since sealed data
                                                          // is checked as a whole when it is opened.
                                                          sealed[sealed.size() / 2] ^= 0x01;
                                                          return sealed;
                                                      },
                                                      unopenableText},
                                           DamageCase{"cut short",
                                                      [](UserDefaults::Data sealed, const EncryptedCodableStore&) {
                                                          // At 27 bytes the data is below the least length the
                                                          // store accepts, so it is refused before any key is
                                                          // tried and gets its own message.
                                                          sealed.resize(27);
                                                          return sealed;
                                                      },
                                                      "The saved data is too short to be sealed data."},
                                           DamageCase{"sealed text of another shape",
                                                      [](UserDefaults::Data, const EncryptedCodableStore& store) {
                                                          // Sealed with the right key, so it opens; it fails
                                                          // only afterwards, when a text is found where a list
                                                          // of variables is expected.
                                                          return *store.encode(std::string("not a list"));
                                                      },
                                                      "The saved data opens but does not hold what was saved there."}),
                         CaseName());

TEST_F(AppStateEnvironmentsTest, UpdateWithoutACurrentSetChangesNothing) {
    state = makeState();
    // Nothing stored yet: the key store is not asked, so a first launch makes no key.
    EXPECT_EQ(switchable->calls, 0);
    // No set is current, so there is nothing to edit, and the call must neither create a set nor
    // write an index.
    setVariables("x", {{"A", "1", false}});
    EXPECT_TRUE(state->environments().empty());
    EXPECT_FALSE(defaults->contains("savedEnvironmentIndex"));
}

} // namespace
} // namespace pallinor::test
