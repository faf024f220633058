// URL: a configuration value that is a URI reference (RFC 3986), written as text. decode() is the one check for
// every source; urlConfigDecodingStrategy() hands it to the snapshot decoder as a strategy.
//   const URL url = fields->decode<URL>("url");   // throws dataCorrupted "Invalid URL string: \"a b\"."
#pragma once

#include "ContainerPersistence/ConfigSnapshotDecoder.h"

#include <string>

namespace ContainerPersistence {

struct URL {
    static constexpr const char* codingName = "URL";

    std::string text;

    static URL decode(const Decoder& decoder);
};

ConfigDecodingStrategy urlConfigDecodingStrategy();

} // namespace ContainerPersistence
