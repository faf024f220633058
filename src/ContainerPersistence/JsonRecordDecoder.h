// JsonRecordDecoder: the record decoder over a JSON document, through the strict readers: nothing is converted
// between kinds, integers must fit the kind asked for, and the errors are the strict readers' (with their key
// paths). A missing or null value reads as absent; a missing or null object as one without keys. The document
// must outlive the decode. Pure.
//   const auto config = decodeJsonRecord<ContainerSystemConfig>("{}");
#pragma once

#include "ContainerPersistence/RecordDecoder.h"
#include "app/base/Json.h"

#include <string_view>

namespace ContainerPersistence {

std::unique_ptr<Decoder> jsonDecoder(const pallinor::Json& document);

// As readJson and decodeJson: the first reads a parsed document, the second parses the text first.
template<class T>
T readJsonRecord(const pallinor::Json& document) {
    return decodeNonScalar<T>(*jsonDecoder(document));
}

template<class T>
T decodeJsonRecord(std::string_view text) {
    const pallinor::Json document = pallinor::parseJson(text);
    return readJsonRecord<T>(document);
}

} // namespace ContainerPersistence
