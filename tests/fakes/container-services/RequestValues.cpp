/*
 * Turns message values into JSON for the request log, turns fault rule descriptions back into
 * message values, and reads and writes the JSON that messages carry as data. Describing a value
 * recurses through dictionaries and arrays, while the way back covers scalars only. The readers of
 * required values turn a missing or malformed one into an invalidArgument error, so route handlers
 * can use the result without testing it.
 */
#include "RequestValues.h"

#include "app/base/Base64.h"
#include "app/base/Date.h"
#include "app/base/Utf8.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::ObjectType;

// These spellings go into the log, and valueFromDescription compares against five of them, so a
// change here needs the same change there. The switch has no default, which lets a compiler warn
// when an enumerator has no case.
const char* typeName(ObjectType type) {
    switch (type) {
    case ObjectType::dictionary:
        return "dictionary";
    case ObjectType::array:
        return "array";
    case ObjectType::string:
        return "string";
    case ObjectType::data:
        return "data";
    case ObjectType::boolean:
        return "boolean";
    case ObjectType::int64:
        return "int64";
    case ObjectType::uint64:
        return "uint64";
    case ObjectType::date:
        return "date";
    case ObjectType::fileDescriptor:
        return "fileDescriptor";
    case ObjectType::endpoint:
        return "endpoint";
    case ObjectType::error:
        return "error";
    case ObjectType::connection:
        return "connection";
    }
    return "unknown";
}

} // namespace

Json describeValue(const Object& value) {
    Json description = {{"type", typeName(value.type())}};
    switch (value.type()) {
    case ObjectType::dictionary: {
        Json entries = Json::object();
        for (const auto& [key, entry] : value.entries()) {
            // Each entry becomes a full description of its own, so a dictionary holding a true
            // flag under "a" gives {"a": {"type": "boolean", "value": true}} as its value.
            entries[key] = describeValue(entry);
        }
        description["value"] = entries;
        break;
    }
    case ObjectType::array: {
        Json items = Json::array();
        for (const Object& item : value.items()) {
            items.push_back(describeValue(item));
        }
        description["value"] = items;
        break;
    }
    case ObjectType::string:
        description["value"] = value.stringValue();
        break;
    case ObjectType::data: {
        const auto bytes = value.dataValue();
        const std::string text(bytes->begin(), bytes->end());
        // JSON strings must be UTF-8, so other bytes are encoded instead. The bytes of {} are
        // logged as the text "{}", while a single 0xFF byte becomes "/w==" under "base64".
        if (pallinor::isValidUtf8(text)) {
            description["value"] = text;
        } else {
            description["base64"] = pallinor::encodeBase64(*bytes);
        }
        break;
    }
    case ObjectType::boolean:
        description["value"] = value.boolValue();
        break;
    case ObjectType::int64:
        description["value"] = value.int64Value();
        break;
    case ObjectType::uint64:
        description["value"] = value.uint64Value();
        break;
    case ObjectType::date:
        description["value"] = value.dateValue();
        break;
    case ObjectType::endpoint:
        // Its listener's name, so a test can tell whether the listener is still there.
        description["name"] = value.endpointName();
        break;
    // Descriptors, errors and connections keep only their type, with neither "value" nor "name".
    default:
        break;
    }
    return description;
}

Object valueFromDescription(const Json& description) {
    const std::string type = description.at("type").get<std::string>();
    // Both keys are required, and at() throws when one is absent. Data logged under "base64"
    // therefore cannot be converted back.
    const Json& value = description.at("value");
    if (type == "string") {
        return Object::string(value.get<std::string>());
    }
    if (type == "data") {
        const std::string text = value.get<std::string>();
        // The text is taken byte for byte and not parsed, so a rule can put malformed JSON such as
        // a lone "{" into a reply.
        return Object::data(Object::Bytes(text.begin(), text.end()));
    }
    if (type == "boolean") {
        return Object::boolean(value.get<bool>());
    }
    if (type == "int64") {
        return Object::int64(value.get<std::int64_t>());
    }
    if (type == "uint64") {
        return Object::uint64(value.get<std::uint64_t>());
    }
    throw std::invalid_argument("a fault rule cannot set a value of type " + type);
}

Json requestRecord(const std::string& service, const XPCMessage& request) {
    const Object object = request.underlying();
    Json keys = Json::object();
    for (const auto& [key, value] : object.entries()) {
        // The route has a field of its own in the record, so it is left out of the keys.
        if (key != XPCMessage::routeKey) {
            keys[key] = describeValue(value);
        }
    }
    const auto& context = object.receivedContext();
    // A request without a route is recorded with an empty one, and a request without a received
    // context with euid 0.
    return {{"service", service},
            {"route", request.string(XPCMessage::routeKey).value_or("")},
            {"keys", keys},
            {"euid", context ? context->peerEuid : 0}};
}

Json requiredJson(const XPCMessage& request, const std::string& key) {
    const XPCMessage::SharedBytes bytes = request.dataNoCopy(key);
    if (!bytes) {
        throw ContainerRuntimeError(Code::invalidArgument, key + " not received");
    }
    try {
        // The view points into the message's bytes without copying them; the shared pointer above
        // keeps them alive while they are parsed.
        return pallinor::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception&) {
        throw ContainerRuntimeError(Code::invalidArgument, key + " is not JSON");
    }
}

std::string requiredString(const XPCMessage& request, const std::string& key) {
    std::optional<std::string> value = request.string(key);
    // Only an absent value is refused; an empty string is returned as it is.
    if (!value) {
        throw ContainerRuntimeError(Code::invalidArgument, key + " not received");
    }
    return *value;
}

void setJson(XPCMessage& reply, const std::string& key, const Json& value) {
    const std::string text = pallinor::dumpJson(value);
    // Stored as data and not as a string, the same form that requiredJson reads.
    reply.set(key, XPCMessage::Bytes(text.begin(), text.end()));
}

double nowSinceReferenceDate() {
    return pallinor::Date::now().timeIntervalSinceReferenceDate();
}

} // namespace fakeservices
