// RegistryStub: a loopback HTTP server (cpp-httplib) that answers what `docker search` and `docker login` ask of
// a registry: the v1 search path, and the v2 ping behind Basic authentication with one user and password. A search
// answers the hits given for its term, else one fixed hit "pallinor/<term>"; one term can be made to answer late,
// so an older search ends after a newer one. A ping can be made to hang, so a login runs into its time-out.
// Stopped and joined in the destructor.
//   RegistryStub stub("pallinor", "s3cret");
//   DockerCLI::loginRegistry(stub.host(), "pallinor", "s3cret", 5);
//   stub.setSearchHits("web", {{.name = registry.host() + "/pallinor/web", .starCount = 3}});
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace pallinor::test {

struct RegistrySearchHit {
    std::string name;
    std::string description{};
    int starCount = 0;
    bool isOfficial = false;
};

class RegistryStub {
public:
    RegistryStub(std::string username, std::string password);
    ~RegistryStub();
    RegistryStub(const RegistryStub&) = delete;
    RegistryStub& operator=(const RegistryStub&) = delete;

    // "127.0.0.1:<port>"
    const std::string& host() const { return host_; }
    void setPingHangs(bool hangs) { pingHangs_ = hangs; }
    // The term is what follows the registry host in the searched text ("web" of "127.0.0.1:5000/web").
    void setSearchHits(const std::string& term, std::vector<RegistrySearchHit> hits);
    // Searches for this term wait until releaseLateSearches (or the stub stops); searchesWaiting counts them.
    void setLateTerm(const std::string& term);
    void releaseLateSearches();
    int searchesWaiting() const;

private:
    std::string searchAnswer(const std::string& term);

    std::unique_ptr<httplib::Server> server_;
    std::string host_;
    std::atomic<bool> pingHangs_{false};
    std::atomic<bool> stopping_{false};
    mutable std::mutex searchMutex_;
    std::condition_variable searchReleased_;
    std::map<std::string, std::vector<RegistrySearchHit>> searchHits_;
    std::string lateTerm_;
    bool lateReleased_ = false;
    int searchesWaiting_ = 0;
    std::thread thread_;
};

} // namespace pallinor::test
