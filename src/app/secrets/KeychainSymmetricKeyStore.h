// KeychainSymmetricKeyStore: the key kept in the user's keyring (the Secret Service) as a generic password with the
// given service and account. loadOrCreateKey asks the keyring on every call, caches nothing and decides:
//   - the item is found: its bytes, whatever their length;
//   - the keyring holds no item: a new 32-byte key, returned only once it is stored;
//   - the item is locked (and unlocking failed) or cannot be read, or the keyring fails: SymmetricKeyStoreError;
//     the item is never deleted, replaced or shadowed by a second one;
//   - no Secret Service can be reached at all: the key file of KeyFileFolder, with one warning line in the log,
//     unless the marker says the key is in the keyring, which fails instead of making a second key.
// The marker, once written, names the store for every later run; without one, an existing key file is used.
// Every failure is logged in one line before it is thrown; no log line holds a key. One call at a time.
//   KeychainSymmetricKeyStore keys(std::string(applicationIdentifier), environmentsKeyAccount);
//   SymmetricKey key = keys.loadOrCreateKey();
#pragma once

#include "app/secrets/KeyFileFolder.h"
#include "app/secrets/SecretBackend.h"
#include "app/secrets/SymmetricKeyStore.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace pallinor {

class Logger;

// The account of the key that seals the saved environments.
inline constexpr const char* environmentsKeyAccount = "environments";

class KeychainSymmetricKeyStore : public SymmetricKeyStore {
public:
    // The Secret Service through libsecret, the default key folder and the application's log.
    KeychainSymmetricKeyStore(std::string service, std::string account);
    // For tests: any backend, any key folder (nothing: no file fallback) and log.
    KeychainSymmetricKeyStore(std::string service, std::string account, std::shared_ptr<SecretBackend> backend,
                              std::optional<std::filesystem::path> keyFolder, Logger& logger);

    SymmetricKey loadOrCreateKey() override;

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }

private:
    SymmetricKey decide();
    SymmetricKey fromFile(const KeyFileFolder& folder);
    void noteKeyringHoldsKey(std::optional<KeyHolder> marker);

    std::string service_;
    std::string account_;
    std::shared_ptr<SecretBackend> backend_;
    std::optional<KeyFileFolder> keyFolder_;
    Logger& logger_;
    std::atomic<bool> warnedAboutFile_ = false;
};

} // namespace pallinor
