/*
 * Turns the keyring item stored for a registry host into a username and password. The constructor
 * fixes the backend and the service name that each lookup uses; lookup() first sorts out the
 * backend's status, so the secret is parsed only when an item was found. Each failure leaves as a
 * ContainerRuntimeError whose code tells the cases apart.
 */
#include "Cofferly/Registry/RegistryKeychain.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonReader.h"
#include "app/secrets/LibsecretBackend.h"

namespace Cofferly {

using Code = ContainerRuntimeError::Code;

// The test on backend runs before the chosen branch moves from it, so a given backend is taken
// over and a null one is replaced by libsecret; backend_ is never null afterwards.
RegistryKeychain::RegistryKeychain(std::string securityDomain, std::shared_ptr<pallinor::SecretBackend> backend)
    : securityDomain_(std::move(securityDomain))
    , backend_(backend ? std::move(backend) : std::make_shared<pallinor::LibsecretBackend>()) {}

RegistryAuthentication RegistryKeychain::lookup(const std::string& hostname) const {
    const pallinor::SecretLookup found = backend_->lookup(securityDomain_, hostname);
    // Only the found case leaves the switch normally, so the code after it can rely on
    // found.secret.
    switch (found.status) {
    case pallinor::SecretLookup::Status::found:
        break;
    case pallinor::SecretLookup::Status::none:
        throw ContainerRuntimeError(Code::notFound, "no login stored for " + hostname);
    case pallinor::SecretLookup::Status::locked:
        throw ContainerRuntimeError(Code::invalidState, "the keyring holding the login for " + hostname + " is locked");
    case pallinor::SecretLookup::Status::failed:
        throw ContainerRuntimeError(Code::internalError,
                                    "failed to read the login for " + hostname + ": " + found.detail);
    case pallinor::SecretLookup::Status::unavailable:
        throw ContainerRuntimeError(Code::unsupported,
                                    "no keyring is available for the login for " + hostname + ": " + found.detail);
    }
    // Parsing and field reading share one try block, so bad JSON and a DecodingError from either
    // field end in the same neutral message.
    try {
        const std::string text(found.secret.begin(), found.secret.end());
        const pallinor::Json document = pallinor::parseJson(text);
        const pallinor::ObjectReader reader(document);
        return RegistryAuthentication{reader.required<std::string>("username"),
                                      reader.required<std::string>("password")};
    } catch (const pallinor::DecodingError&) {
        // The decoder's words could quote the secret; the text says only what is wrong with it.
        throw ContainerRuntimeError(Code::internalError,
                                    "the login stored for " + hostname + " is not a username and password");
    }
}

} // namespace Cofferly
