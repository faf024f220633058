/*
 * Answers the ping and search requests of a registry client from a loopback server on its own
 * thread. The constructor registers both handlers, binds a port and stores the address before that
 * thread starts. Handlers run on server threads while a test changes hits and the late term from
 * its own, so the search state is kept under one mutex, and a condition variable holds late
 * searches back. Two atomic flags steer the hanging ping without that mutex.
 */
#include "app/docker/RegistryStub.h"

#include "app/base/Base64.h"
#include "app/base/Json.h"
#include "support/ServeOnThread.h"

#include <httplib.h>

#include <chrono>

namespace pallinor::test {

RegistryStub::RegistryStub(std::string username, std::string password)
    : server_(std::make_unique<httplib::Server>()) {
    const std::string credentials = username + ":" + password;
    const std::string expected =
        "Basic " +
        encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(credentials.data()), credentials.size()));
    // The expected header is captured by value because the handler outlives the constructor's
    // locals.
    server_->Get("/v2/", [this, expected](const httplib::Request& request, httplib::Response& response) {
        // At most 200 rounds of 50 ms, so a hanging ping is held for about 10 seconds and then
        // answered as usual. Clearing pingHangs_ or stopping the stub ends the wait within one
        // round.
        for (int waited = 0; pingHangs_ && !stopping_ && waited < 200; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        response.set_header("Docker-Distribution-API-Version", "registry/2.0");
        if (request.get_header_value("Authorization") != expected) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"pallinor\"");
            response.set_content(R"({"errors":[{"code":"UNAUTHORIZED","message":"authentication required"}]})",
                                 "application/json");
            return;
        }
        response.set_content("{}", "application/json");
    });
    server_->Get("/v1/search", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(searchAnswer(request.get_param_value("q")), "application/json");
    });
    const int port = server_->bind_to_any_port("127.0.0.1");
    host_ = "127.0.0.1:" + std::to_string(port);
    thread_ = serveOnThread(*server_);
}

RegistryStub::~RegistryStub() {
    stopping_ = true;
    // Handlers blocked in searchAnswer must wake up first, or the server could not finish them and
    // the join would hang.
    releaseLateSearches();
    server_->stop();
    thread_.join();
}

void RegistryStub::setSearchHits(const std::string& term, std::vector<RegistrySearchHit> hits) {
    const std::lock_guard lock(searchMutex_);
    searchHits_[term] = std::move(hits);
}

void RegistryStub::setLateTerm(const std::string& term) {
    const std::lock_guard lock(searchMutex_);
    lateTerm_ = term;
    // Arms the wait again, so a release made for an earlier term does not let this one through.
    lateReleased_ = false;
}

void RegistryStub::releaseLateSearches() {
    {
        const std::lock_guard lock(searchMutex_);
        lateReleased_ = true;
    }
    searchReleased_.notify_all();
}

int RegistryStub::searchesWaiting() const {
    const std::lock_guard lock(searchMutex_);
    return searchesWaiting_;
}

std::string RegistryStub::searchAnswer(const std::string& term) {
    std::unique_lock lock(searchMutex_);
    if (!lateTerm_.empty() && term == lateTerm_) {
        ++searchesWaiting_;
        // The wait gives up the mutex while it sleeps, so other searches and the setters can go
        // on. The hits are looked up afterwards, so hits set during the wait are the ones
        // answered.
        searchReleased_.wait(lock, [this] { return lateReleased_; });
        --searchesWaiting_;
    }
    const auto given = searchHits_.find(term);
    const std::vector<RegistrySearchHit> hits =
        given != searchHits_.end() ? given->second
                                   : std::vector<RegistrySearchHit>{{"pallinor/" + term, "A test image", 12, true}};
    Json results = Json::array();
    for (const RegistrySearchHit& hit : hits) {
        results.push_back({{"name", hit.name},
                           {"description", hit.description},
                           {"star_count", hit.starCount},
                           {"is_official", hit.isOfficial}});
    }
    return Json{{"num_results", hits.size()}, {"query", term}, {"results", results}}.dump();
}

} // namespace pallinor::test
