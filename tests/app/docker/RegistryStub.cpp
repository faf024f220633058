#include "app/docker/RegistryStub.h"

#include "app/base/Base64.h"

#include <httplib.h>

#include <chrono>

namespace pallinor::test {

RegistryStub::RegistryStub(std::string username, std::string password)
    : server_(std::make_unique<httplib::Server>()) {
    const std::string credentials = username + ":" + password;
    const std::string expected =
        "Basic " +
        encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(credentials.data()), credentials.size()));
    server_->Get("/v2/", [this, expected](const httplib::Request& request, httplib::Response& response) {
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
    server_->Get("/v1/search", [](const httplib::Request& request, httplib::Response& response) {
        const std::string query = request.get_param_value("q");
        response.set_content(R"({"num_results":1,"query":")" + query + R"(","results":[{"name":"pallinor/)" + query +
                                 R"(","description":"A test image","star_count":12,"is_official":true}]})",
                             "application/json");
    });
    const int port = server_->bind_to_any_port("127.0.0.1");
    host_ = "127.0.0.1:" + std::to_string(port);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // bind_to_any_port already listens: connections made before the loop starts wait in the backlog.
}

RegistryStub::~RegistryStub() {
    stopping_ = true;
    server_->stop();
    thread_.join();
}

} // namespace pallinor::test
