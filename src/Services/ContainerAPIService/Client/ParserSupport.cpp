#include "Services/ContainerAPIService/Client/ParserSupport.h"

#include "Cofferly/ContainerRuntimeError.h"

namespace ContainerAPIClient::Parser {
namespace {

std::vector<std::string_view> pieces(std::string_view text, char separator, std::size_t maxCuts, bool keepEmpty) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    std::size_t cuts = 0;
    while (cuts < maxCuts) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            break;
        }
        if (keepEmpty || end > start) {
            found.push_back(text.substr(start, end - start));
            ++cuts;
        }
        start = end + 1;
    }
    if (keepEmpty || start < text.size()) {
        found.push_back(text.substr(start));
    }
    return found;
}

} // namespace

void failInvalidArgument(std::string message) {
    throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument, std::move(message));
}

std::vector<std::string_view> piecesOmittingEmpty(std::string_view text, char separator, std::size_t maxCuts) {
    return pieces(text, separator, maxCuts, false);
}

std::vector<std::string_view> piecesKeepingEmpty(std::string_view text, char separator, std::size_t maxCuts) {
    return pieces(text, separator, maxCuts, true);
}

std::vector<std::string> copies(const std::vector<std::string_view>& pieces) {
    return {pieces.begin(), pieces.end()};
}

} // namespace ContainerAPIClient::Parser
