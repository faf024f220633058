// What the container command line's file utilities read from outside: the archiver's entry decisions as JSON
// (round trip) and the proxy variables of the environment with the host they are asked for. Reading fails only
// with DecodingError; a proxy answer never has an empty host or port 0, and "*" in NO_PROXY leaves no proxy.
#include "FuzzInput.h"

#include "Cofferly/ProxyEnvironment.h"
#include "Services/ContainerAPIService/Client/Archiver.h"

namespace {

using pallinor::fuzz::check;

void archiveEntryInfo(std::string_view text) {
    try {
        pallinor::fuzz::checkJsonRoundTrip<ContainerAPIClient::Archiver::ArchiveEntryInfo>(pallinor::parseJson(text));
    } catch (const pallinor::DecodingError&) {
    }
}

// The pieces, one a line: scheme, host, the proxy variable's value, NO_PROXY.
void proxyLookUp(const std::vector<std::string_view>& pieces) {
    const auto piece = [&](std::size_t index) {
        return index < pieces.size() ? pieces[index] : std::string_view();
    };
    const std::string value(piece(2));
    const std::string noProxy(piece(3));
    const Cofferly::ProxyEnvironment::Environment environment = {
        {"http_proxy", value}, {"HTTPS_PROXY", value}, {"NO_PROXY", noProxy}};
    const std::optional<Cofferly::ProxyURL> proxy =
        Cofferly::ProxyEnvironment::proxyURL(piece(0), piece(1), environment);
    if (proxy) {
        check(!proxy->host || !proxy->host->empty(), "a proxy with an empty host");
        check(!proxy->port || *proxy->port != 0, "a proxy at port 0");
        check(noProxy != "*", "a proxy despite NO_PROXY=*");
    }
    const Cofferly::ProxyURL parsed = Cofferly::ProxyEnvironment::parse(value);
    check(parsed.text == value, "the proxy text changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    if (input.choice(2) == 0) {
        archiveEntryInfo(input.rest());
    } else {
        proxyLookUp(input.pieces('\n'));
    }
    return 0;
}
