/*
 * Tests where KeychainSymmetricKeyStore takes its key from, and when it must refuse, with a
 * scripted keyring instead of a real one. Two files in its folder steer the choice:
 * environments.store, a marker naming the keyring or the file, and environments.key, the key
 * itself. The decision table prepares them, makes two calls per row and compares key, files, log
 * and number of lookups. A second table spoils the key file or its folder, and the last tests
 * cover a key file that already exists and one owned by another user.
 */
#include "app/secrets/KeychainSymmetricKeyStore.h"
#include "app/secrets/EncryptedCodableStore.h"
#include "app/log/Logger.h"
#include "app/secrets/SymmetricKeyStoreError.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace {

using Kind = SymmetricKeyStoreError::Kind;
using Status = SecretLookup::Status;
namespace fs = std::filesystem;

// A keyring that answers as scripted and keeps what is stored in it.
class FakeSecretBackend : public SecretBackend {
public:
    SecretLookup lookup(const std::string& service, const std::string& account) override {
        ++lookups;
        EXPECT_EQ(service, "org.pallinor.Pallinor");
        EXPECT_EQ(account, "environments");
        // Once a key is stored, a scripted "none" turns into "found", as in a real keyring, so a
        // second call can read back what the first one stored. Other scripted answers are not
        // affected by stored keys.
        if (answer == Status::none && !stored.empty()) {
            return SecretLookup{Status::found, stored.back(), {}};
        }
        return SecretLookup{answer, secret, "scripted"};
    }

    std::optional<std::string> store(const std::string&, const std::string&, const SymmetricKey& key) override {
        // The returned text is the reason for a failure and nullopt means success. A failing store
        // keeps nothing, so stored remains empty.
        if (storeFails) {
            return "the default collection is read-only";
        }
        stored.push_back(key);
        return std::nullopt;
    }

    Status answer = Status::none;
    SymmetricKey secret;
    bool storeFails = false;
    int lookups = 0;
    std::vector<SymmetricKey> stored;
};

// The error the store refuses with; a key handed out instead is a test failure.
std::optional<SymmetricKeyStoreError> refusalOf(KeychainSymmetricKeyStore& store) {
    try {
        store.loadOrCreateKey();
        // Reached only when no exception came. The function then returns nullopt, and callers skip
        // their checks of the error.
        ADD_FAILURE() << "a key was handed out";
    } catch (const SymmetricKeyStoreError& error) {
        return error;
    }
    return std::nullopt;
}

// The store's own lines, without the logger's note that it has no folder.
std::vector<std::string> keychainLines(const test::CapturedLog& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
        // Only lines with this tag count, so the exact numbers of lines expected below are not
        // upset by other messages.
        if (line.find("[Keychain]") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string text(const SymmetricKey& key) {
    return std::string(key.begin(), key.end());
}
SymmetricKey bytes(std::string_view text) {
    return SymmetricKey(text.begin(), text.end());
}

// Both keys are 32 bytes long, 12 + 10 + 10 and 9 + 10 + 13 characters. They differ so that a
// mix-up shows, and are printable so that the log can be searched for them.
const SymmetricKey keyringKey = bytes("KEYRING-KEY-0123456789abcdefghij");
const SymmetricKey fileKey = bytes("FILE-KEY-0123456789abcdefghijklm");

enum class Source { keyring, newInKeyring, file, newFile };

// One case: the keyring's answer and the files found at the start, then the expected outcome. Each
// row sets exactly one of source and failure, and the test chooses its branch by failure.
struct DecisionRow {
    std::string name;
    Status answer;
    bool storeFails = false;
    // Empty means that there is no marker file at all; a string is its exact content.
    std::optional<std::string> markerBefore;
    bool keyFileBefore = false;
    // Outcome: a key from this source, or this failure.
    std::optional<Source> source;
    std::optional<Kind> failure;
    // 0 means that the files alone decided, and 1 that only the first call needed the keyring.
    int lookups = 2; // over the two calls each row makes
    std::optional<std::string> markerAfter;
};

class KeychainDecision : public test::TemporaryDirectoryTest, public ::testing::WithParamInterface<DecisionRow> {
protected:
    // Lies several levels below the temporary folder and is not created here, so in rows without
    // prepared files the store has to make the whole path.
    fs::path folder() const { return tempPath() / "data" / "Pallinor" / "keystore"; }
};

TEST_P(KeychainDecision, GivesOnlyKeysThatTheNextRunFinds) {
    const DecisionRow& row = GetParam();
    if (row.markerBefore || row.keyFileBefore) {
        fs::create_directories(folder());
        // Explicit modes keep the umask out of it. A folder or key file open to others is refused,
        // and the row would then fail for the wrong reason.
        fs::permissions(folder(), fs::perms::owner_all);
        if (row.markerBefore) {
            test::writeFile(folder() / "environments.store", *row.markerBefore);
            fs::permissions(folder() / "environments.store", fs::perms::owner_read | fs::perms::owner_write);
        }
        if (row.keyFileBefore) {
            test::writeFile(folder() / "environments.key", text(fileKey));
            fs::permissions(folder() / "environments.key", fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    const auto backend = std::make_shared<FakeSecretBackend>();
    backend->answer = row.answer;
    // Handed out only in rows whose answer is "found"; elsewhere the store must not take it for a
    // key.
    backend->secret = keyringKey;
    backend->storeFails = row.storeFails;
    test::CapturedLog log;
    KeychainSymmetricKeyStore store("org.pallinor.Pallinor", "environments", backend, folder(), log.logger());

    if (row.failure) {
        // The first of the two calls that row.lookups counts.
        if (const auto error = refusalOf(store)) {
            EXPECT_EQ(error->kind(), *row.failure) << error->what();
        }
        // The sealing codec turns the failure into no document, and stores nothing new.
        EncryptedCodableStore codec(std::shared_ptr<SymmetricKeyStore>(&store, [](SymmetricKeyStore*) {}));
        // The row's second call. The codec's shared pointer has a deleter that does nothing,
        // because the store lives on the stack and must not be deleted through it.
        EXPECT_EQ(codec.encode(std::string("x")), std::nullopt);
        EXPECT_TRUE(backend->stored.empty());
        // A failure must neither create a key file nor remove one that was there.
        EXPECT_EQ(fs::exists(folder() / "environments.key"), row.keyFileBefore);
    } else {
        const SymmetricKey key = store.loadOrCreateKey();
        switch (*row.source) {
        case Source::keyring:
            EXPECT_EQ(key, keyringKey);
            EXPECT_TRUE(backend->stored.empty());
            break;
        case Source::newInKeyring:
            EXPECT_EQ(key.size(), 32u);
            // Exactly one key was stored, and it is the one handed out. A different key in the
            // keyring would make sealed documents unreadable in the next run.
            EXPECT_EQ(backend->stored, std::vector<SymmetricKey>{key});
            break;
        case Source::file:
            EXPECT_EQ(key, fileKey);
            break;
        case Source::newFile:
            EXPECT_EQ(key.size(), 32u);
            // What is on disk must equal the returned key, and file and folder must be closed to
            // other users.
            EXPECT_EQ(test::readFile(folder() / "environments.key"), text(key));
            EXPECT_EQ(fs::status(folder() / "environments.key").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
            break;
        }
        // For a new key this call is the real check: the fake now finds the stored key, or the
        // store reads the file it has just written.
        EXPECT_EQ(store.loadOrCreateKey(), key) << "a second call gives the same key";
        const bool inFile = *row.source == Source::file || *row.source == Source::newFile;
        EXPECT_EQ(fs::exists(folder() / "environments.key"), inFile);
        std::size_t warnings = 0;
        for (const std::string& line : keychainLines(log)) {
            EXPECT_EQ(line.find(text(key)), std::string::npos) << "the log shows the key";
            warnings += line.find("Warning: the encryption key is kept in the file") != std::string::npos ? 1 : 0;
        }
        // Two calls were made but one warning is expected, so the store must not repeat it for
        // each key it hands out.
        EXPECT_EQ(warnings, inFile ? 1u : 0u);
    }
    // With no service and no marker the count is 1: the first call asks, then writes the key file
    // and the marker, and the second reads the file without asking.
    EXPECT_EQ(backend->lookups, row.lookups) << "the keyring is asked on each call, never cached";
    if (row.markerAfter) {
        EXPECT_EQ(test::readFile(folder() / "environments.store"), *row.markerAfter);
    } else {
        EXPECT_FALSE(fs::exists(folder() / "environments.store"));
    }
}

// The fields follow DecisionRow, and {} leaves an optional empty. In the row where storing fails
// the marker is present afterwards although no key was stored. The row with a keyring marker and
// an empty keyring shows that such a marker does not stop a later run from making a key.
const DecisionRow decisionRows[] = {
    {"found", Status::found, false, {}, false, Source::keyring, {}, 2, "secret-service"},
    {"none_makes_and_stores_a_key", Status::none, false, {}, false, Source::newInKeyring, {}, 2, "secret-service"},
    // The user deleted the item: the keyring answers that it holds none, so there is nothing left to protect.
    {"none_after_a_keyring_marker_makes_a_new_key",
     Status::none,
     false,
     "secret-service",
     false,
     Source::newInKeyring,
     {},
     2,
     "secret-service"},
    {"store_fails_gives_no_key", Status::none, true, {}, false, {}, Kind::keyNotStored, 2, "secret-service"},
    {"locked_is_a_failure_not_no_item", Status::locked, false, {}, false, {}, Kind::itemLocked, 2, {}},
    {"error_is_a_failure_not_no_item", Status::failed, false, {}, false, {}, Kind::keyringFailed, 2, {}},
    {"no_service_without_marker_keeps_a_key_file",
     Status::unavailable,
     false,
     {},
     false,
     Source::newFile,
     {},
     1,
     "file"},
    {"no_service_with_keyring_marker_fails",
     Status::unavailable,
     false,
     "secret-service",
     false,
     {},
     Kind::keyringUnreachable,
     2,
     "secret-service"},
    {"no_service_reads_the_existing_key_file", Status::unavailable, false, "file", true, Source::file, {}, 0, "file"},
    {"file_marker_wins_over_a_reachable_keyring", Status::found, false, "file", true, Source::file, {}, 0, "file"},
    {"key_file_without_marker_wins", Status::found, false, {}, true, Source::file, {}, 0, "file"},
    {"unknown_marker_fails", Status::found, false, "keychain", false, {}, Kind::keyFileFailed, 0, "keychain"},
};

INSTANTIATE_TEST_SUITE_P(Table, KeychainDecision, ::testing::ValuesIn(decisionRows), test::CaseName());

// What makes the key file unusable, each with a Secret Service that cannot be reached.
struct KeyFileRow {
    std::string name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*prepare)(const fs::path& folder);
    Kind failure;
};

class KeyFileSafety : public test::TemporaryDirectoryTest, public ::testing::WithParamInterface<KeyFileRow> {};

// Makes the acceptable state, a folder of mode 0700 with a key file of mode 0600. Each row then
// spoils one thing, so the refusal can only be due to that.
void privateFolderWithKey(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    test::writeFile(folder / "environments.key", text(fileKey));
    fs::permissions(folder / "environments.key", fs::perms::owner_read | fs::perms::owner_write);
}

TEST_P(KeyFileSafety, RefusesTheFileAndMakesNoOther) {
    const fs::path folder = tempPath() / "keystore";
    GetParam().prepare(folder);
    const auto backend = std::make_shared<FakeSecretBackend>();
    // With no service and no key file the store would make a new file. Here one exists, so it must
    // refuse and not fall back to that.
    backend->answer = Status::unavailable;
    test::CapturedLog log;
    KeychainSymmetricKeyStore store("org.pallinor.Pallinor", "environments", backend, folder, log.logger());
    if (const auto error = refusalOf(store)) {
        EXPECT_EQ(error->kind(), GetParam().failure) << error->what() << " " << error->detail();
        // Neither the error's detail nor the log line below may contain the key, even where the
        // file could be read.
        EXPECT_EQ(error->detail().find(text(fileKey)), std::string::npos);
    }
    const std::vector<std::string> lines = keychainLines(log);
    // Fatal, since the next line indexes the list. The single refused call must have logged
    // exactly one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find(text(fileKey)), std::string::npos);
}

const KeyFileRow keyFileRows[] = {
    {"key_file_open_to_others",
     [](const fs::path& folder) {
         privateFolderWithKey(folder);
         // Adds to the mode instead of replacing it: 0600 becomes 0640.
         fs::permissions(folder / "environments.key", fs::perms::group_read, fs::perm_options::add);
     },
     Kind::keyFileRefused},
    {"key_file_is_a_link",
     [](const fs::path& folder) {
         privateFolderWithKey(folder);
         // The real file keeps its content and mode and the link leads to it within the same
         // folder, so the link itself is the only reason to refuse.
         fs::rename(folder / "environments.key", folder / "elsewhere.key");
         fs::create_symlink("elsewhere.key", folder / "environments.key");
     },
     Kind::keyFileRefused},
    {"key_file_is_a_folder",
     [](const fs::path& folder) {
         privateFolderWithKey(folder);
         fs::remove(folder / "environments.key");
         fs::create_directory(folder / "environments.key");
     },
     Kind::keyFileRefused},
    {"folder_open_to_others",
     [](const fs::path& folder) {
         privateFolderWithKey(folder);
         // One bit is enough: 0700 becomes 0701, while the key file inside stays at 0600.
         fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
     },
     Kind::keyFileRefused},
    {"folder_is_a_link",
     [](const fs::path& folder) {
         // The good folder is made beside the expected path, which becomes a relative link to it.
         privateFolderWithKey(folder.parent_path() / "real");
         fs::create_directory_symlink("real", folder);
     },
     Kind::keyFileRefused},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyFileSafety, ::testing::ValuesIn(keyFileRows), test::CaseName());

TEST(KeyFileFolder, NeverReplacesAKeyFileThatAnotherRunMadeFirst) {
    const test::TemporaryDirectory temporary;
    const fs::path folder = temporary.path() / "keystore";
    privateFolderWithKey(folder);
    const KeyFileFolder keys(folder, "environments");
    // createKey is offered one key but returns the one already on disk. A run that comes second
    // thus adopts the first run's key, and both seal under the same one.
    EXPECT_EQ(keys.createKey(keyringKey), fileKey);
    EXPECT_EQ(test::readFile(folder / "environments.key"), text(fileKey));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(KeyFileOwner, RefusesAKeyFileOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const test::TemporaryDirectory temporary;
    const fs::path folder = temporary.path() / "keystore";
    privateFolderWithKey(folder);
    // Only the owner changes and the mode stays at 0600. Root could still read the file, so the
    // refusal has to come from a check of the owner and not from a failed read.
    ASSERT_EQ(::chown((folder / "environments.key").c_str(), 65534, 65534), 0);
    const auto backend = std::make_shared<FakeSecretBackend>();
    backend->answer = Status::unavailable;
    test::CapturedLog log;
    KeychainSymmetricKeyStore store("org.pallinor.Pallinor", "environments", backend, folder, log.logger());
    if (const auto error = refusalOf(store)) {
        EXPECT_EQ(error->kind(), Kind::keyFileRefused);
    }
}

} // namespace
} // namespace pallinor
