// SecretBackend: the few keyring operations KeychainSymmetricKeyStore needs, so that its decisions can be tested
// over a fake keyring. LibsecretBackend is the real one (the Secret Service). Items are generic passwords found by
// their service and account. Calls block; they report through their results and do not throw.
//   SecretLookup found = backend.lookup("org.pallinor.Pallinor", "environments");
//   if (found.status == SecretLookup::Status::found) use(found.secret);
#pragma once

#include "app/secrets/SymmetricKeyStore.h"

#include <optional>
#include <string>

namespace pallinor {

struct SecretLookup {
    enum class Status {
        found,       // `secret` holds the item's bytes
        none,        // the keyring answered and holds no such item
        locked,      // the item exists, and its collection stayed locked
        failed,      // the keyring answered with an error, or the item's secret could not be read
        unavailable, // no keyring can be reached at all (no session bus, no Secret Service on it)
    };

    Status status = Status::none;
    SymmetricKey secret;
    std::string detail; // what the keyring said, for the log; never the secret
};

class SecretBackend {
public:
    virtual ~SecretBackend() = default;

    // Finds the item, locked ones included; unlocks its collection when that is possible, then reads it.
    virtual SecretLookup lookup(const std::string& service, const std::string& account) = 0;
    // Adds a new item in the default collection and replaces nothing. Nothing when it is stored, else the reason.
    virtual std::optional<std::string> store(const std::string& service, const std::string& account,
                                             const SymmetricKey& secret) = 0;
};

} // namespace pallinor
