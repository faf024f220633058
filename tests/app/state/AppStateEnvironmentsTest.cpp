#include "AppStateTestSupport.h"

#include "app/secrets/SymmetricKeyStoreError.h"

#include <memory>

namespace pallinor::test {
namespace {

// A key store whose key can be swapped or made unavailable, as a keychain may.
class SwitchableKeyStore final : public SymmetricKeyStore {
public:
    SymmetricKey loadOrCreateKey() override {
        ++calls;
        if (!available) {
            throw SymmetricKeyStoreError(SymmetricKeyStoreError::Kind::itemLocked, "locked");
        }
        return key.key();
    }
    void replaceKey() { key = InMemorySymmetricKeyStore(); }

    InMemorySymmetricKeyStore key;
    bool available = true;
    int calls = 0;
};

class AppStateEnvironmentsTest : public AppStateTest {
protected:
    AppStateEnvironmentsTest() { keyStore = switchable; }

    std::vector<std::string> environmentKeys() const {
        std::vector<std::string> keys;
        for (const auto& environment : state->environments()) {
            keys.push_back("savedEnvironment." + environment.name + "::" + environment.id.text());
        }
        return keys;
    }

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
    state->createNewEnvironment("dev::eu/west");
    const UUID first = *state->currentEnvironmentID();
    setVariables("dev::eu/west", {{"TOKEN", "secret", true}, {"MODE", "<KeyOnly>", false}, {" ", "blank", false}});
    state->createNewEnvironment("dev::eu/west");
    state->createNewEnvironment("empty");
    EXPECT_EQ(state->environments().size(), 3u);

    const auto reloaded = makeState();
    ASSERT_EQ(reloaded->environments().size(), 3u);
    EXPECT_FALSE(reloaded->currentEnvironmentID());
    const Environment& loaded = reloaded->environments().front();
    EXPECT_EQ(loaded.id, first);
    EXPECT_EQ(loaded.name, "dev::eu/west");
    ASSERT_EQ(loaded.variables.size(), 3u);
    // Key-only both ways: the flag brings the placeholder, the placeholder brings the flag.
    EXPECT_TRUE(loaded.variables[0].keyOnly);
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
    const std::string oldKey = environmentKeys().front();
    setVariables("new", {{"A", "1", false}});
    EXPECT_FALSE(defaults->contains(oldKey));
    EXPECT_TRUE(defaults->contains(environmentKeys().front()));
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
    const std::string cKey = environmentKeys().back();

    state->setCurrentEnvironmentID(a);
    state->deleteEnvironment(a);
    EXPECT_EQ(state->currentEnvironmentID(), b);
    state->deleteEnvironment(c);
    EXPECT_EQ(state->currentEnvironmentID(), b);
    EXPECT_FALSE(defaults->contains(cKey));
    state->deleteEnvironment(b);
    EXPECT_FALSE(state->currentEnvironmentID());
    EXPECT_TRUE(makeState()->environments().empty());
}

TEST_F(AppStateEnvironmentsTest, AReplacedKeyShowsNoSetsAndLeavesTheStoreAlone) {
    state = makeState();
    state->createNewEnvironment("kept");
    const std::string key = environmentKeys().front();
    const auto index = defaults->getData("savedEnvironmentIndex");

    switchable->replaceKey();
    state = makeState();
    EXPECT_TRUE(state->environments().empty());
    state->createNewEnvironment("new");
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);
    EXPECT_TRUE(defaults->contains(key));
}

TEST_F(AppStateEnvironmentsTest, AnUnavailableKeyLoadsNothingAndSavesNothing) {
    state = makeState();
    state->createNewEnvironment("kept");
    const auto index = defaults->getData("savedEnvironmentIndex");

    switchable->available = false;
    state->createNewEnvironment("lost");
    state->deleteEnvironment(state->environments().front().id);
    EXPECT_EQ(defaults->getData("savedEnvironmentIndex"), index);
    EXPECT_TRUE(makeState()->environments().empty());

    switchable->available = true;
    ASSERT_EQ(makeState()->environments().size(), 1u);
    EXPECT_EQ(makeState()->environments().front().name, "kept");
}

TEST_F(AppStateEnvironmentsTest, UpdateWithoutACurrentSetChangesNothing) {
    state = makeState();
    // Nothing stored yet: the key store is not asked, so a first launch makes no key.
    EXPECT_EQ(switchable->calls, 0);
    setVariables("x", {{"A", "1", false}});
    EXPECT_TRUE(state->environments().empty());
    EXPECT_FALSE(defaults->contains("savedEnvironmentIndex"));
}

} // namespace
} // namespace pallinor::test
