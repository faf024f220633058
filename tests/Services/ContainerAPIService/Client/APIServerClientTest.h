// APIServerClientTest: the fixture of the API server clients' tests, on the fake services: scripted error
// replies and omitted reply values, the requests a route received, and the failure a call ends with (its code,
// message and cause) so a table row can name all three.
#pragma once

#include "support/services/FakeContainerServicesTest.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerResource/Container/ContainerConfiguration.h"

#include <functional>
#include <optional>
#include <string>

namespace ContainerAPIClient::test {

using Code = Cofferly::ContainerRuntimeError::Code;
using pallinor::Json;

// How a call failed; `causeCode` is none for a cause that is not a ContainerRuntimeError (its what() is the
// message then), `failed` false when the call succeeded.
struct Failure {
    bool failed = false;
    std::optional<Code> code;
    std::string message;
    bool hasCause = false;
    std::optional<Code> causeCode;
    std::string causeMessage;
};

Failure failureOf(const std::function<void()>& call);

// Whether the progress listener of this endpoint name stops listening within 10 s: its socket is closed on the
// reactor's thread, a moment after the request is over.
bool stopsListening(const std::string& endpointName);

// The JSON of a process running `executable` as root, and of a container of alpine with that initial process.
Json processJson(const std::string& executable);
Json containerJson(const std::string& id);
ContainerResource::ContainerConfiguration configuration(const std::string& id);

class APIServerClientTest : public pallinor::test::FakeContainerServicesTest {
protected:
    static constexpr const char* apiServer = "div.azeva.ririzurud.apiserver";

    // One rule for the route: an error reply of `code` with `message`.
    void scriptError(const std::string& route, const std::string& code, const std::string& message = "scripted") const;
    // One rule for the route: its reply without these keys.
    void scriptOmit(const std::string& route, const Json& keys) const;
    // One rule for the route: its reply with `text` as data under the key.
    void scriptData(const std::string& route, const std::string& key, const std::string& text) const;
    // The keys of the last request the route received; fails the test when there is none.
    Json lastRequestKeys(const std::string& route) const;
    std::size_t requestCount(const std::string& route) const;
};

} // namespace ContainerAPIClient::test
