// The bytes a container sends to its credential server. response() never throws and always gives one complete
// reply: a status line of one of the routes' statuses, the headers, and a body of the length it announces; bytes
// after the end of a head never change it.
// Credentials come from a stand-in `aws` that prints them at once; the server caches them after the first
// input, so the fuzzing stays in the request handling.
#include "FuzzInput.h"

#include "app/aws/AWSCredentialProxyHelper.h"
#include "app/process/RealCLIProcessRunner.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const std::string token = "ZnV6ei10b2tlbi1mb3ItdGhlLWNyZWRlbnRpYWwtc2VydmVy";
const pallinor::Date start = pallinor::Date::fromUnixSeconds(1'900'000'000.0);

std::string standInAWS() {
    const std::filesystem::path path = pallinor::fuzz::processFolder() / "aws";
    std::ofstream(path) << "#!/bin/sh\n"
                           "echo '{\"Version\":1,\"AccessKeyId\":\"AKIA\",\"SecretAccessKey\":\"s/1\","
                           "\"SessionToken\":\"t/2\",\"Expiration\":\"2099-01-02T03:04:05Z\"}'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

pallinor::AWSCredentialProxyHelper& helper() {
    using namespace pallinor;
    static AWSCredentialProxyHelper server(
        UUID::random(), token,
        AWSTokenMetadata{"sha256:x", "dev", "eu-west-1", "pending-x", start,
                         Date::fromUnixSeconds(start.unixSeconds() + 86'400)},
        AWSCLIResolver{standInAWS(), std::make_shared<RealCLIProcessRunner>()}, "dev", "eu-west-1", "/tmp/token",
        AWSIdentity{"123456789012", "arn:aws:iam::123456789012:user/dev", "AIDA"}, "127.0.0.1", [] { return start; });
    return server;
}

void checkReply(const std::string& reply) {
    using pallinor::fuzz::check;
    const std::string_view text = reply;
    const std::size_t headerEnd = text.find("\r\n\r\n");
    check(headerEnd != std::string_view::npos, "a reply without the end of its headers");
    const std::string_view status = text.substr(0, 13);
    check(status == "HTTP/1.1 200 " || status == "HTTP/1.1 401 " || status == "HTTP/1.1 404 " ||
              status == "HTTP/1.1 503 ",
          "a reply with another status");
    const std::string_view lengthHeader = "\r\nContent-Length: ";
    const std::size_t lengthAt = text.find(lengthHeader);
    check(lengthAt != std::string_view::npos && lengthAt < headerEnd, "a reply without its length");
    const std::size_t length = std::stoul(std::string(text.substr(lengthAt + lengthHeader.size())));
    check(length == text.size() - headerEnd - 4, "a body of another length than announced");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    const std::string reply = helper().response(input.all());
    checkReply(reply);
    // Whatever follows the end of a head, UTF-8 or not, changes nothing.
    const std::string head = std::string(input.all()) + "\r\n\r\n";
    pallinor::fuzz::check(helper().response(head + "\xFF\r\nAuthorization: x\r\n") == helper().response(head),
                          "bytes after the head changed the reply");
    return 0;
}
