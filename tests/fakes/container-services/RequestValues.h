// RequestValues: the fake services' reading and writing of message values as JSON: the request log's
// {"type", "value"} form of any value (which fault rules also use to set a reply value), and the JSON records
// that travel as data.
//   describeValue(Object::uint64(120))            // {"type": "uint64", "value": 120}
//   Json filters = requiredJson(request, "listFilters");
#pragma once

#include "ContainerXPC/XPCMessage.h"
#include "app/base/Json.h"

#include <string>

namespace fakeservices {

using Json = pallinor::Json;
using ContainerXPC::Object;
using ContainerXPC::XPCMessage;

// Data is shown as its text when that is UTF-8, else as {"type": "data", "base64": ...}; a descriptor by its type
// alone, an endpoint with its name; dictionaries and arrays value by value.
Json describeValue(const Object& value);
// The inverse for the scalar kinds (string, data as text, boolean, int64, uint64).
Object valueFromDescription(const Json& description);

// One line of the request log: service, route, every key with its type and value, and the client's euid.
Json requestRecord(const std::string& service, const XPCMessage& request);

// The JSON a request holds as data under `key`; throws ContainerRuntimeError invalidArgument "<key> not received"
// when it holds none and "<key> is not JSON" when the data does not parse.
Json requiredJson(const XPCMessage& request, const std::string& key);
// A string the request must hold; invalidArgument "<key> not received" otherwise.
std::string requiredString(const XPCMessage& request, const std::string& key);
void setJson(XPCMessage& reply, const std::string& key, const Json& value);

// The current time as a JSON date: seconds since 2001-01-01 00:00:00 UTC.
double nowSinceReferenceDate();

} // namespace fakeservices
