// A small DNS server for trying the server with real clients: it answers A queries for the given names and
// NXDOMAIN for the rest, as a container domain's server does, until SIGTERM or SIGINT.
//   dns_serve udp 127.0.0.1 2053 web.test=10.0.0.2 db.test=10.0.0.3
//   dns_serve unix /tmp/dns.sock web.test=10.0.0.2
#include "DNSServer/DNSServer.h"
#include "DNSServer/Handlers/CompositeResolver.h"
#include "DNSServer/Handlers/HostTableResolver.h"
#include "DNSServer/Handlers/NxDomainResolver.h"
#include "DNSServer/Handlers/StandardQueryValidator.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

namespace {

int usage() {
    std::fprintf(stderr, "usage: dns_serve (udp HOST PORT | unix PATH) [NAME=ADDRESS ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace DNSServer;
    if (argc < 3) {
        return usage();
    }
    const std::string transport = argv[1];
    const int firstHost = transport == "udp" ? 4 : 3;
    if ((transport != "udp" && transport != "unix") || argc < firstHost) {
        return usage();
    }
    std::map<std::string, Cofferly::IPv4Addr> hosts;
    for (int index = firstHost; index < argc; ++index) {
        const std::string entry = argv[index];
        const std::size_t equals = entry.find('=');
        const std::optional<Cofferly::IPv4Addr> address =
            equals == std::string::npos ? std::nullopt : Cofferly::IPv4Addr::parse(entry.substr(equals + 1));
        if (!address) {
            return usage();
        }
        hosts.emplace(entry.substr(0, equals), *address);
    }

    // The signals are taken by sigwait below, not by a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const ::DNSServer::DNSServer server{std::make_shared<StandardQueryValidator>(
            std::make_shared<CompositeResolver>(std::vector<std::shared_ptr<const DNSHandler>>{
                std::make_shared<HostTableResolver>(hosts, 300), std::make_shared<NxDomainResolver>(300)}))};
        std::exception_ptr failure;
        std::jthread serving([&, server](std::stop_token stop) {
            try {
                if (transport == "udp") {
                    server.run(argv[2], static_cast<std::uint16_t>(std::stoi(argv[3])), stop);
                } else {
                    server.run(argv[2], stop);
                }
            } catch (...) {
                failure = std::current_exception();
                kill(getpid(), SIGTERM);
            }
        });
        int received = 0;
        sigwait(&stopSignals, &received);
        serving.request_stop();
        serving.join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dns_serve: %s\n", error.what());
        return 1;
    }
    return 0;
}
