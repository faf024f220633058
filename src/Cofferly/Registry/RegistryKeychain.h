// RegistryKeychain: the registry logins that the container system keeps in the keyring, one generic password per
// registry under the service named by the security domain (Constants::keychainID) and the account of the host
// with its port; the secret is the JSON object {"username": ..., "password": ...}. lookup() gives a login only
// for a found item holding that JSON and throws ContainerRuntimeError for everything else: notFound when nothing
// is stored, another code when the keyring is locked, failing or unreachable or the item is malformed. Error
// texts never hold the secret. Stateless; lookup() blocks and may run from any thread.
//   RegistryKeychain keychain(Constants::keychainID);
//   const RegistryAuthentication login = keychain.lookup("127.0.0.1:5000");
#pragma once

#include "Cofferly/Registry/RegistryAuthentication.h"

#include "app/secrets/SecretBackend.h"

#include <memory>
#include <string>

namespace Cofferly {

class RegistryKeychain {
public:
    // The Secret Service of the session when no backend is given.
    explicit RegistryKeychain(std::string securityDomain, std::shared_ptr<pallinor::SecretBackend> backend = nullptr);

    RegistryAuthentication lookup(const std::string& hostname) const;

private:
    std::string securityDomain_;
    std::shared_ptr<pallinor::SecretBackend> backend_;
};

} // namespace Cofferly
