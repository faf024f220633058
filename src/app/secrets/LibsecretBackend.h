// LibsecretBackend: SecretBackend over the Secret Service of the session bus (gnome-keyring, KWallet, KeePassXC)
// through libsecret. Items use the generic schema "org.freedesktop.Secret.Generic" with the attributes "service"
// and "account", so `secret-tool lookup service <service> account <account>` finds them. Unlocking may show the
// keyring's own prompt; without a display it fails at once and the item reads as locked.
// Stateless; calls block, may come from any thread, and never throw.
//   LibsecretBackend backend;
//   SecretLookup found = backend.lookup("org.pallinor.Pallinor", "environments");
#pragma once

#include "app/secrets/SecretBackend.h"

namespace pallinor {

class LibsecretBackend : public SecretBackend {
public:
    SecretLookup lookup(const std::string& service, const std::string& account) override;
    std::optional<std::string> store(const std::string& service, const std::string& account,
                                     const SymmetricKey& secret) override;
};

} // namespace pallinor
