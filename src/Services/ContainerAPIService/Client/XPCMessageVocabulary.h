// XPCMessageVocabulary: the message layer's constructor and typed accessors taking a vocabulary's enumerations
// (XPCRoute and XPCKeys here, the images service's pair beside them) instead of spelled names, and records
// carried as JSON data under a key. Each forwards to the XPCMessage call of the same kind with the case's text,
// so results and failures are the message layer's. Found by argument-dependent lookup for XPCKeys; the images
// service's client names them with a using-declaration.
//   XPCMessage request = makeRequest(XPCRoute::containerList);
//   setJson(request, XPCKeys::listFilters, filters);
//   auto snapshots = decodedJson<std::vector<ContainerSnapshot>>(reply, XPCKeys::containers);
#pragma once

#include "ContainerXPC/XPCMessage.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ContainerAPIClient {

using ContainerXPC::XPCMessage;

template<class Key>
concept VocabularyKey = std::is_enum_v<Key> && requires(Key key) {
    { keyName(key) } -> std::convertible_to<std::string_view>;
};

template<class Route>
concept VocabularyRoute = std::is_enum_v<Route> && requires(Route route) {
    { routeName(route) } -> std::convertible_to<std::string_view>;
};

template<VocabularyRoute Route>
XPCMessage makeRequest(Route route) {
    return XPCMessage(routeName(route));
}

template<VocabularyKey Key>
std::optional<std::string> string(const XPCMessage& message, Key key) {
    return message.string(keyName(key));
}
template<VocabularyKey Key>
std::optional<XPCMessage::Bytes> data(const XPCMessage& message, Key key) {
    return message.data(keyName(key));
}
template<VocabularyKey Key>
XPCMessage::SharedBytes dataNoCopy(const XPCMessage& message, Key key) {
    return message.dataNoCopy(keyName(key));
}
template<VocabularyKey Key>
bool boolean(const XPCMessage& message, Key key) {
    return message.boolean(keyName(key));
}
template<VocabularyKey Key>
std::int64_t int64(const XPCMessage& message, Key key) {
    return message.int64(keyName(key));
}
template<VocabularyKey Key>
std::uint64_t uint64(const XPCMessage& message, Key key) {
    return message.uint64(keyName(key));
}
template<VocabularyKey Key>
pallinor::Date date(const XPCMessage& message, Key key) {
    return message.date(keyName(key));
}
template<VocabularyKey Key>
std::optional<pallinor::FileDescriptor> fileHandle(const XPCMessage& message, Key key) {
    return message.fileHandle(keyName(key));
}
template<VocabularyKey Key>
std::optional<std::array<pallinor::FileDescriptor, 2>> fileHandles(const XPCMessage& message, Key key) {
    return message.fileHandles(keyName(key));
}
template<VocabularyKey Key>
ContainerXPC::Object endpoint(const XPCMessage& message, Key key) {
    return message.endpoint(keyName(key));
}

// Every value kind XPCMessage::set takes; the others stay refused there.
template<VocabularyKey Key, class Value>
void set(XPCMessage& message, Key key, Value&& value) {
    message.set(keyName(key), std::forward<Value>(value));
}

// The record's JSON text as a data value.
template<VocabularyKey Key, class Record>
void setJson(XPCMessage& message, Key key, const Record& record) {
    const std::string text = pallinor::encodeJson(record);
    message.set(keyName(key), XPCMessage::Bytes(text.begin(), text.end()));
}

// The record decoded from the data under the key, read without copying; none when the message holds no data
// there. Throws DecodingError when the data is not the record's JSON.
template<class Record, VocabularyKey Key>
std::optional<Record> decodedJson(const XPCMessage& message, Key key) {
    const XPCMessage::SharedBytes bytes = message.dataNoCopy(keyName(key));
    if (!bytes) {
        return std::nullopt;
    }
    return pallinor::decodeJson<Record>(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace ContainerAPIClient
