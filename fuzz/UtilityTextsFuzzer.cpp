// The command line's utility readers on any texts: the key=value lists (one text a line), the MAC check and the
// attachments made from network names with that MAC text, and the short digest. Each either gives its value or
// refuses with its one invalidArgument text; a pair read back from its own "key=value" form gives itself again.
#include "FuzzInput.h"

#include "Services/ContainerAPIService/Client/Utility.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <string>
#include <vector>

namespace {

using Cofferly::ContainerRuntimeError;
using ContainerAPIClient::Utility;

void keyValuePairs(const pallinor::fuzz::Input& input) {
    std::vector<std::string> texts;
    for (const std::string_view piece : input.pieces('\n')) {
        texts.emplace_back(piece);
    }
    for (const auto& [key, value] : Utility::parseKeyValuePairs(texts)) {
        if (!key.empty() && key.front() != '=' && key.find('=') == std::string::npos && !value.empty()) {
            const auto again = Utility::parseKeyValuePairs({key + "=" + value});
            pallinor::fuzz::check(again.size() == 1 && again.begin()->second == value, "a pair reads back");
        }
    }
}

void macAndAttachments(const std::string& text) {
    bool valid = true;
    try {
        Utility::validMACAddress(text);
    } catch (const ContainerRuntimeError& error) {
        pallinor::fuzz::check(error.isCode(ContainerRuntimeError::Code::invalidArgument), "invalidArgument");
        valid = false;
    }
    try {
        const auto attachments = Utility::getAttachmentConfigurations(text, std::nullopt, {{"n", text}}, "test");
        pallinor::fuzz::check(valid && attachments.size() == 1 && attachments[0].options.macAddress.has_value(),
                              "a checked MAC address is attached");
    } catch (const ContainerRuntimeError& error) {
        pallinor::fuzz::check(!valid && error.isCode(ContainerRuntimeError::Code::invalidArgument),
                              "only a refused MAC address fails");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pallinor::fuzz::Input input(data, size);
    const std::string text(input.rest());
    switch (input.choice(3)) {
    case 0:
        keyValuePairs(input);
        break;
    case 1:
        macAndAttachments(text);
        break;
    default:
        pallinor::fuzz::check(Utility::trimDigest(text).size() <= Utility::digestPrefixLength, "at most 12");
        break;
    }
    return 0;
}
