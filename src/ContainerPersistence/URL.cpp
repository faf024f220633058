/*
 * Reads a single string, checks its syntax and keeps the text exactly as written. The strategy
 * wraps the same decode in std::any; strategyResult casts it back, so the wrapped type must be
 * exactly URL.
 */
#include "ContainerPersistence/URL.h"

#include "app/base/URIReference.h"

namespace ContainerPersistence {

URL URL::decode(const Decoder& decoder) {
    std::string text = decoder.singleValueContainer()->decode<std::string>();
    if (!pallinor::isURIReference(text)) {
        throw pallinor::DecodingError(pallinor::DecodingError::Kind::dataCorrupted, pathText(decoder.codingPath()),
                                      "Invalid URL string: \"" + text + "\".");
    }
    // Moved only here, because the error message above still needs the text.
    return URL{std::move(text)};
}

ConfigDecodingStrategy urlConfigDecodingStrategy() {
    return ConfigDecodingStrategy{typeid(URL), [](const Decoder& decoder) {
                                      return std::any(URL::decode(decoder));
                                  }};
}

} // namespace ContainerPersistence
