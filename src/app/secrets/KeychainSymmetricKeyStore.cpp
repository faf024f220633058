/*
 * Settles which store holds the key and gets it from there. loadOrCreateKey wraps decide with
 * logging; decide reads the marker, goes to fromFile when the key lives in a file, and otherwise
 * asks the backend, whose status picks the branch. The order of steps serves one rule, that a run
 * should not make a second key while one may exist elsewhere: the marker is written before a new
 * keyring item, and a locked or failing keyring ends in an error and not in the key file.
 */
#include "app/secrets/KeychainSymmetricKeyStore.h"

#include "app/base/SecureRandom.h"
#include "app/secrets/LibsecretBackend.h"
#include "app/log/Logger.h"
#include "app/secrets/SymmetricKeyStoreError.h"

#include <utility>

namespace pallinor {

namespace {

using Kind = SymmetricKeyStoreError::Kind;
using Status = SecretLookup::Status;

// This length selects AES-256.
constexpr std::size_t newKeySize = 32;

std::optional<KeyFileFolder> keyFolderFor(const std::optional<std::filesystem::path>& path,
                                          const std::string& account) {
    if (!path) {
        return std::nullopt;
    }
    return KeyFileFolder(*path, account);
}

} // namespace

KeychainSymmetricKeyStore::KeychainSymmetricKeyStore(std::string service, std::string account)
    : KeychainSymmetricKeyStore(std::move(service), std::move(account), std::make_shared<LibsecretBackend>(),
                                KeyFileFolder::defaultPath(), Logger::shared()) {}

// keyFolder_ is built from the member account_, as the parameter has been moved from by then;
// account_ must therefore stay declared before it.
KeychainSymmetricKeyStore::KeychainSymmetricKeyStore(std::string service, std::string account,
                                                     std::shared_ptr<SecretBackend> backend,
                                                     std::optional<std::filesystem::path> keyFolder, Logger& logger)
    : service_(std::move(service))
    , account_(std::move(account))
    , backend_(std::move(backend))
    , keyFolder_(keyFolderFor(keyFolder, account_))
    , logger_(logger) {}

SymmetricKey KeychainSymmetricKeyStore::loadOrCreateKey() {
    try {
        return decide();
    } catch (const SymmetricKeyStoreError& error) {
        logger_.log("[Keychain] " + std::string(error.what()) + " (" + error.detail() + ")");
        throw;
    } catch (const SecureRandomError& error) {
        logger_.log("[Keychain] " + std::string(error.what()));
        throw;
    }
}

SymmetricKey KeychainSymmetricKeyStore::decide() {
    const std::optional<KeyHolder> marker = keyFolder_ ? keyFolder_->marker() : std::nullopt;
    // The marker decides; without one, a key file found means a run before this one kept the key there.
    if (keyFolder_ && (marker == KeyHolder::file || (!marker && keyFolder_->hasKeyFile()))) {
        return fromFile(*keyFolder_);
    }
    SecretLookup found = backend_->lookup(service_, account_);
    switch (found.status) {
    case Status::found:
        noteKeyringHoldsKey(marker);
        return std::move(found.secret);
    case Status::none: {
        // The marker goes first: were it missing, a later run without a keyring would make a second key.
        if (keyFolder_ && marker != KeyHolder::secretService) {
            keyFolder_->writeMarker(KeyHolder::secretService);
        }
        SymmetricKey key = secureRandomBytes(newKeySize);
        // If storing fails, the new key is dropped unused; the marker stays, and a later run that
        // finds no item tries again.
        if (const std::optional<std::string> problem = backend_->store(service_, account_, key)) {
            throw SymmetricKeyStoreError(Kind::keyNotStored, *problem);
        }
        return key;
    }
    case Status::locked:
        throw SymmetricKeyStoreError(Kind::itemLocked, found.detail);
    case Status::failed:
        throw SymmetricKeyStoreError(Kind::keyringFailed, found.detail);
    case Status::unavailable:
        // The key may well sit in the keyring that cannot be reached, and a new one in a file
        // could not open what was sealed under it.
        if (marker == KeyHolder::secretService) {
            throw SymmetricKeyStoreError(Kind::keyringUnreachable, found.detail);
        }
        if (!keyFolder_) {
            throw SymmetricKeyStoreError(Kind::keyFileFailed,
                                         "no Secret Service (" + found.detail + ") and no data folder for a key file");
        }
        return fromFile(*keyFolder_);
    }
    throw SymmetricKeyStoreError(Kind::keyringFailed, "unknown answer from the keyring");
}

SymmetricKey KeychainSymmetricKeyStore::fromFile(const KeyFileFolder& folder) {
    // The key comes before the marker: if the run stops between the two, the next one finds a key
    // file without a marker, and decide still picks the file. createKey may return another run's
    // key instead of the one passed in.
    SymmetricKey key = folder.hasKeyFile() ? folder.readKey() : folder.createKey(secureRandomBytes(newKeySize));
    if (folder.marker() != KeyHolder::file) {
        folder.writeMarker(KeyHolder::file);
    }
    // exchange returns the former value, so only the first call on this object sees false and
    // logs.
    if (!warnedAboutFile_.exchange(true)) {
        logger_.log("[Keychain] Warning: the encryption key is kept in the file " + folder.keyFilePath().string() +
                    ", not in a Secret Service, since none could be reached when it was made.");
    }
    return key;
}

void KeychainSymmetricKeyStore::noteKeyringHoldsKey(std::optional<KeyHolder> marker) {
    // With the marker in place already, an ordinary load writes nothing to disk.
    if (!keyFolder_ || marker == KeyHolder::secretService) {
        return;
    }
    try {
        keyFolder_->writeMarker(KeyHolder::secretService);
    } catch (const SymmetricKeyStoreError& error) {
        // The key is fine; only the guard against a second key on a later run without a keyring is missing.
        logger_.log("[Keychain] The key store marker could not be written: " + error.detail());
    }
}

} // namespace pallinor
