// The keyring store against a real Secret Service: gnome-keyring in a private D-Bus session, started around each
// case by tests/support/with-secret-service (CTest does so through the executable's emulator).
#include "app/model/ApplicationIdentifier.h"
#include "app/secrets/EncryptedCodableStore.h"
#include "app/secrets/KeychainSymmetricKeyStore.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/secrets/SymmetricKeyStoreError.h"
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/types.h>

namespace pallinor {
namespace {

namespace fs = std::filesystem;

// Lives as long as the program, so the pointer from c_str() stays valid while libsecret's
// attribute table uses it.
const std::string service(applicationIdentifier);

// The secret stays empty when libsecret has no value loaded for the item, which is how a locked
// item appears here.
struct FoundItem {
    bool locked = false;
    std::optional<SymmetricKey> secret;
};

// Every item with the service and account, read with libsecret directly (locked ones are not unlocked).
std::vector<FoundItem> itemsInKeyring(const std::string& account) {
    GError* error = nullptr;
    // Opening a session is needed for secrets to be transferred. Without a service the failure is
    // recorded and the list comes back empty, so callers must check its size before indexing.
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    EXPECT_NE(secrets, nullptr) << (error ? error->message : "");
    if (secrets == nullptr) {
        g_clear_error(&error);
        return {};
    }
    // The table is made without free functions and only borrows its strings, which must outlive
    // it. The casts satisfy the untyped GLib signature.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    // SECRET_SEARCH_ALL asks for more than the first match, so a duplicate item shows up as a
    // second entry. SECRET_SEARCH_LOAD_SECRETS fetches the values in the same call.
    GList* items = secret_service_search_sync(
        secrets, nullptr, attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    std::vector<FoundItem> found;
    for (GList* entry = items; entry != nullptr; entry = entry->next) {
        SecretItem* item = static_cast<SecretItem*>(entry->data);
        FoundItem result{static_cast<bool>(secret_item_get_locked(item)), std::nullopt};
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
            // Copied by length, since a random key may contain zero bytes, and before the unref
            // below, which may free the buffer.
            result.secret = SymmetricKey(bytes, bytes + length);
            secret_value_unref(value);
        }
        found.push_back(result);
    }
    // Releases the list together with the reference it holds on each item.
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    return found;
}

void lockDefaultCollection() {
    GError* error = nullptr;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_NE(secrets, nullptr);
    SecretCollection* collection =
        secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error ? error->message : "");
    // A list of one element on the stack, with no next or previous, is enough for the synchronous
    // call. It was not allocated by GLib and must not be freed as a list.
    GList one = {collection, nullptr, nullptr};
    // The return value is the number of objects that were locked, so 1 means that the collection
    // really is locked now.
    EXPECT_EQ(secret_service_lock_sync(secrets, &one, nullptr, nullptr, &error), 1) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(collection);
    g_object_unref(secrets);
}

class KeychainSecretService : public ::testing::Test {
protected:
    void SetUp() override {
        // Run by hand without the wrapper, these cases would work on the user's own keyring.
        ASSERT_NE(std::getenv("PALLINOR_TEST_SECRET_SERVICE"), nullptr)
            << "run through tests/support/with-secret-service (ctest does)";
    }

    // XDG_DATA_HOME must be set, and the store has to arrive at the same folder for the file
    // checks in these tests to mean anything.
    static fs::path keyFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Pallinor" / "keystore"; }
};

TEST_F(KeychainSecretService, AnEmptyKeyringGetsExactlyOneNewKeyThatLaterCallsRead) {
    KeychainSymmetricKeyStore store(service, environmentsKeyAccount);
    EXPECT_EQ(store.service(), "org.pallinor.Pallinor");
    const SymmetricKey key = store.loadOrCreateKey();
    EXPECT_EQ(key.size(), 32u);
    // Asks the same object again and then a new one. The new object has no earlier result to fall
    // back on, so an equal key must have come from the keyring.
    EXPECT_EQ(store.loadOrCreateKey(), key);
    EXPECT_EQ(KeychainSymmetricKeyStore(service, environmentsKeyAccount).loadOrCreateKey(), key);

    const std::vector<FoundItem> items = itemsInKeyring(environmentsKeyAccount);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].locked);
    // Read past the store, straight from libsecret, to show that the item holds the raw key bytes.
    EXPECT_EQ(items[0].secret, key);
    // The marker records where the key lives, and with the keyring in use no key file may appear
    // beside it.
    EXPECT_EQ(test::readFile(keyFolder() / "environments.store"), "secret-service");
    EXPECT_FALSE(fs::exists(keyFolder() / "environments.key"));

    const auto shared = std::make_shared<KeychainSymmetricKeyStore>(service, environmentsKeyAccount);
    const EncryptedCodableStore codec(shared);
    using Variables = std::map<std::string, std::string>;
    const Variables variables = {{"A", "1"}};
    EXPECT_EQ(codec.decode<Variables>(*codec.encode(variables)), variables);
}

TEST_F(KeychainSecretService, ReadsAKeyThatSecretToolStored) {
    // 32 ASCII characters, so the text is at the same time a key of 32 bytes.
    const std::string key = "0123456789abcdef0123456789abcdef";
    // secret-tool reads the secret from its standard input, which is why the key is passed as the
    // input text and not as an argument.
    const CLICommandResult stored = RealCLIProcessRunner().run(
        "/usr/bin/secret-tool", {"store", "--label=test", "service", service, "account", "environments"}, std::nullopt,
        key, 30.0);
    ASSERT_EQ(stored.exitCode, 0) << stored.stderr;
    KeychainSymmetricKeyStore store(service, environmentsKeyAccount);
    EXPECT_EQ(store.loadOrCreateKey(), SymmetricKey(key.begin(), key.end()));
    // Still one item: the store found the foreign one by its attributes and did not add its own.
    EXPECT_EQ(itemsInKeyring(environmentsKeyAccount).size(), 1u);
}

TEST_F(KeychainSecretService, ALockedItemFailsAndIsNeitherReplacedNorShadowed) {
    // The item must exist before the lock, or the case would test an empty keyring.
    const SymmetricKey key = KeychainSymmetricKeyStore(service, environmentsKeyAccount).loadOrCreateKey();
    ASSERT_EQ(key.size(), 32u);
    lockDefaultCollection();

    // A new store, so no key from before the lock can be left in the object.
    const auto store = std::make_shared<KeychainSymmetricKeyStore>(service, environmentsKeyAccount);
    try {
        store->loadOrCreateKey();
        // Reached only if no exception came. It records a failure and lets the checks below run as
        // well.
        ADD_FAILURE() << "a key was handed out";
    } catch (const SymmetricKeyStoreError& error) {
        EXPECT_EQ(error.kind(), SymmetricKeyStoreError::Kind::itemLocked) << error.detail();
    }
    const EncryptedCodableStore codec(store);
    // The codec turns the key store's exception into nullopt.
    EXPECT_EQ(codec.encode(std::string("x")), std::nullopt);

    const std::vector<FoundItem> items = itemsInKeyring(environmentsKeyAccount);
    // One item that is still locked means no second key was stored, and the missing key file means
    // no fallback was made.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].locked);
    EXPECT_FALSE(fs::exists(keyFolder() / "environments.key"));
}

// A session bus on which nothing provides the Secret Service (a desktop without a keyring): a second, private
// dbus-daemon with no service files, ended by its process id.
class BusWithoutSecretService : public KeychainSecretService {
protected:
    void SetUp() override {
        // The check for the wrapper comes first, before a second bus is set up.
        KeychainSecretService::SetUp();
        const fs::path configuration = folder_.path() / "bus.conf";
        // A minimal configuration: the bus listens on a socket in the temporary folder and names
        // no service directories, so a request for the Secret Service cannot start one. The policy
        // lets any client own names and send messages.
        test::writeFile(
            configuration,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                (folder_.path() / "bus").string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                "</policy></busconfig>\n");
        // With --fork the command returns once the daemon runs in the background. Both print
        // options write to descriptor 1, so address and pid arrive in the captured output.
        const CLICommandResult started = RealCLIProcessRunner().run(
            "/usr/bin/dbus-daemon",
            {"--config-file=" + configuration.string(), "--fork", "--print-address=1", "--print-pid=1"}, std::nullopt,
            "", 30.0);
        ASSERT_EQ(started.exitCode, 0) << started.stderr;
        // The address is expected on the first line and the pid on the second. From
        // "unix:path=/x/bus,guid=1\n4711\n" the address is cut at the first newline, and stoi
        // reads 4711 and stops at the last one.
        const std::size_t lineEnd = started.stdout.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << started.stdout;
        daemon_ = std::stoi(started.stdout.substr(lineEnd + 1));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", started.stdout.substr(0, lineEnd).c_str(), 1);
    }

    void TearDown() override {
        // TearDown also runs when SetUp gave up early, and then daemon_ is still 0. A kill with
        // pid 0 would signal the test's own process group.
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
        }
    }

private:
    // Holds the configuration and the socket. As a member it is removed only after TearDown has
    // signalled the daemon.
    test::TemporaryDirectory folder_;
    pid_t daemon_ = 0;
};

TEST_F(BusWithoutSecretService, KeepsTheKeyInAPrivateFile) {
    KeychainSymmetricKeyStore store(service, environmentsKeyAccount);
    const SymmetricKey key = store.loadOrCreateKey();
    EXPECT_EQ(key.size(), 32u);
    // The file holds the bare key bytes, with no encoding and no line end.
    EXPECT_EQ(test::readFile(keyFolder() / "environments.key"), std::string(key.begin(), key.end()));
    EXPECT_EQ(fs::status(keyFolder() / "environments.key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::readFile(keyFolder() / "environments.store"), "file");
    // A new store must read the file that the first one wrote, not make another key.
    EXPECT_EQ(KeychainSymmetricKeyStore(service, environmentsKeyAccount).loadOrCreateKey(), key);
}

// With no session bus at all, a key that the keyring holds (so says the marker) is not replaced by a file.
TEST_F(KeychainSecretService, WithoutAnyBusAKeyringMarkerFailsInsteadOfMakingASecondKey) {
    // Builds by hand what an earlier run with a keyring leaves behind. The modes are set
    // explicitly so that they do not depend on the umask.
    fs::create_directories(keyFolder());
    fs::permissions(keyFolder(), fs::perms::owner_all);
    test::writeFile(keyFolder() / "environments.store", "secret-service");
    fs::permissions(keyFolder() / "environments.store", fs::perms::owner_read | fs::perms::owner_write);
    // A new folder in which nobody listens, so connecting to the path inside it fails.
    test::TemporaryDirectory nowhere;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (nowhere.path() / "no-bus").string()).c_str(), 1);
    try {
        KeychainSymmetricKeyStore(service, environmentsKeyAccount).loadOrCreateKey();
        ADD_FAILURE() << "a key was handed out";
    } catch (const SymmetricKeyStoreError& error) {
        // The kind matters: the key exists but cannot be reached now, and a new one could not open
        // what the old one sealed.
        EXPECT_EQ(error.kind(), SymmetricKeyStoreError::Kind::keyringUnreachable) << error.detail();
    }
    EXPECT_FALSE(fs::exists(keyFolder() / "environments.key"));
}

} // namespace
} // namespace pallinor
