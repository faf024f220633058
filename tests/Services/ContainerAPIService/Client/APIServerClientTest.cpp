/*
 * Gives the client tests their tools for provoking and describing failures. The script methods
 * turn a route and its fault into one rule for the fake services, a call is then made through
 * `failureOf`, and its outcome comes back as a plain `Failure` that a table row can be compared
 * with. The request methods read what the fake services recorded, and the JSON builders supply
 * valid input.
 */
#include "APIServerClientTest.h"

#include "FakeServiceHost.h"

#include "app/base/JsonReader.h"

#include <gtest/gtest.h>

#include <thread>

namespace ContainerAPIClient::test {

using Cofferly::ContainerRuntimeError;

// Flattens an exception and its direct cause into values. A call that returns leaves the default
// `Failure`, with `failed` false. Exceptions that do not derive from std::exception are not
// caught, neither from the call nor as a cause.
Failure failureOf(const std::function<void()>& call) {
    Failure failure;
    try {
        call();
        return failure;
    } catch (const ContainerRuntimeError& error) {
        failure = {true, error.code(), error.message(), error.cause() != nullptr, std::nullopt, ""};
        // The cause is held as an exception pointer, which can be examined only by throwing it
        // again. The inner handlers keep it from replacing the outer failure.
        if (error.cause()) {
            try {
                std::rethrow_exception(error.cause());
            } catch (const ContainerRuntimeError& cause) {
                failure.causeCode = cause.code();
                failure.causeMessage = cause.message();
            } catch (const std::exception& cause) {
                failure.causeMessage = cause.what();
            }
        }
    } catch (const std::exception& error) {
        failure = {true, std::nullopt, error.what(), false, std::nullopt, ""};
    }
    return failure;
}

// Polls up to 200 times, 50 ms apart, and looks before it sleeps, so a listener that is already
// gone costs no wait.
bool stopsListening(const std::string& endpointName) {
    for (int round = 0; round < 200; ++round) {
        if (!fakeservices::isListening("@" + endpointName)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

Json processJson(const std::string& executable) {
    return {{"executable", executable},
            {"arguments", Json::array()},
            {"environment", Json::array()},
            {"workingDirectory", "/"},
            {"terminal", false},
            {"user", {{"id", {{"uid", 0}, {"gid", 0}}}}},
            {"supplementalGroups", Json::array()},
            {"rlimits", Json::array()}};
}

Json containerJson(const std::string& id) {
    return {{"id", id},
            {"image",
             {{"reference", "docker.io/library/alpine:3.20"},
              {"descriptor",
               {{"mediaType", "application/vnd.oci.image.index.v1+json"},
                {"digest", "sha256:" + std::string(64, 'a')},
                {"size", 1024}}}}},
            {"initProcess", processJson("/bin/sh")},
            {"platform", {{"os", "linux"}, {"architecture", "arm64"}}}};
}

// Goes through the JSON reader, so `containerJson` must keep the keys that reader requires.
ContainerResource::ContainerConfiguration configuration(const std::string& id) {
    return pallinor::readJson<ContainerResource::ContainerConfiguration>(containerJson(id));
}

void APIServerClientTest::scriptError(const std::string& route, const std::string& code,
                                      const std::string& message) const {
    setFaults(Json::array({{{"route", route}, {"error", {{"code", code}, {"message", message}}}}}));
}

void APIServerClientTest::scriptOmit(const std::string& route, const Json& keys) const {
    setFaults(Json::array({{{"route", route}, {"omit", keys}}}));
}

void APIServerClientTest::scriptData(const std::string& route, const std::string& key, const std::string& text) const {
    // The value is wrapped with its type: key "k" and text "t" become {"k": {"type": "data",
    // "value": "t"}} under `set`.
    setFaults(Json::array({{{"route", route}, {"set", {{key, {{"type", "data"}, {"value", text}}}}}}}));
}

Json APIServerClientTest::lastRequestKeys(const std::string& route) const {
    const std::vector<Json> requests = recordedRequests();
    // Searches from the newest request backwards, so earlier ones to the same route do not hide
    // the last.
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        if ((*request)["route"] == route) {
            return (*request)["keys"];
        }
    }
    // Marks the test as failed without ending it; the empty object lets the caller carry on.
    ADD_FAILURE() << "no " << route << " request";
    return Json::object();
}

std::size_t APIServerClientTest::requestCount(const std::string& route) const {
    std::size_t count = 0;
    for (const Json& request : recordedRequests()) {
        count += request["route"] == route ? 1 : 0;
    }
    return count;
}

} // namespace ContainerAPIClient::test
