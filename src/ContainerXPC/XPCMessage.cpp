/*
 * Converts typed values to and from the objects of one dictionary. Setters build the complete
 * Object first and hand it to store(), and getters fetch through get() and convert afterwards, so
 * the lock covers the single dictionary access and not the conversion. Failures travel as JSON
 * bytes: set(error) encodes them on the answering side, and error() decodes and throws them on the
 * receiving side.
 */
#include "ContainerXPC/XPCMessage.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"

#include <cmath>
#include <limits>

namespace ContainerXPC {
namespace {

using Cofferly::ContainerRuntimeError;

std::string keyText(std::string_view key) {
    return std::string(key);
}

// Built once, on first use, for the rare error that cannot be encoded.
const std::string& fallbackPayload() {
    static const std::string payload =
        R"({"code":"internalError","message":"the daemon failed to encode the original error"})";
    return payload;
}

// An encoding failure must not escape, or the peer would get no error at all; the fixed payload
// takes its place, and the original code and message are then lost to the peer.
std::string encodePayload(const ContainerRuntimeError& error) {
    try {
        return pallinor::dumpJson(pallinor::ObjectWriter()
                                      .set("code", std::string(Cofferly::codeName(error.code())))
                                      .set("message", std::string(error.what()))
                                      .take());
    } catch (const std::exception&) {
        return fallbackPayload();
    }
}

// Truncation is toward zero: 1.5 gives 1500000000, and -1.5 ns gives -1. An input of 1e10 seconds
// is 1e19 ns, past the limit of about 9.22e18, and gives the int64 maximum.
std::int64_t saturatedNanoseconds(double seconds) {
    const double nanoseconds = std::trunc(seconds * 1e9);
    // Tested first because every ordered comparison with NaN is false, so it would pass both range
    // checks and reach the cast.
    if (std::isnan(nanoseconds)) {
        return 0;
    }
    // 2^63 is exact in a double; anything at or past it does not fit.
    if (nanoseconds >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Strictly less, unlike the upper check: -2^63 itself is a valid int64.
    if (nanoseconds < -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // Converting an out-of-range double to an integer is undefined behaviour, so this cast depends
    // on the checks above.
    return static_cast<std::int64_t>(nanoseconds);
}

} // namespace

XPCMessage::XPCMessage(std::string_view route)
    : object_(Object::dictionary())
    , lock_(std::make_shared<std::mutex>())
    , isErr_(false) {
    object_.set(keyText(routeKey), Object::string(std::string(route)));
}

// The type is read from object_, because the parameter has been moved from by then; this relies on
// object_ being declared before isErr_. The flag does not change afterwards, so isErrorType()
// needs no lock.
XPCMessage::XPCMessage(Object object)
    : object_(std::move(object))
    , lock_(std::make_shared<std::mutex>())
    , isErr_(object_.type() == ObjectType::error) {}

// The context is copied under the lock and examined after it is released. The reply begins as an
// empty dictionary with its own lock and takes nothing from the request but the reply target.
XPCMessage XPCMessage::reply() const {
    std::shared_ptr<const Transport::ReceivedContext> context;
    {
        std::lock_guard lock(*lock_);
        context = object_.receivedContext();
    }
    if (!context || !context->requestId) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidState, "message has no reply context");
    }
    Object reply = Object::dictionary();
    reply.setReplyTarget(std::move(context));
    return XPCMessage(std::move(reply));
}

Object XPCMessage::underlying() const {
    std::lock_guard lock(*lock_);
    return object_;
}

Object XPCMessage::get(std::string_view key) const {
    std::lock_guard lock(*lock_);
    return object_.get(keyText(key));
}

void XPCMessage::store(std::string_view key, Object value) {
    std::lock_guard lock(*lock_);
    object_.set(keyText(key), std::move(value));
}

std::optional<std::string> XPCMessage::string(std::string_view key) const {
    const Object value = get(key);
    if (value.isNull() || value.type() != ObjectType::string) {
        return std::nullopt;
    }
    return value.stringValue();
}

// Copies the bytes into a vector the caller may change; dataNoCopy() avoids that cost for large
// values.
std::optional<XPCMessage::Bytes> XPCMessage::data(std::string_view key) const {
    auto shared = dataNoCopy(key);
    if (!shared) {
        return std::nullopt;
    }
    return *shared;
}

XPCMessage::SharedBytes XPCMessage::dataNoCopy(std::string_view key) const {
    return get(key).dataValue();
}

bool XPCMessage::boolean(std::string_view key) const {
    return get(key).boolValue();
}
std::int64_t XPCMessage::int64(std::string_view key) const {
    return get(key).int64Value();
}
std::uint64_t XPCMessage::uint64(std::string_view key) const {
    return get(key).uint64Value();
}

pallinor::Date XPCMessage::date(std::string_view key) const {
    // A double has 53 bits of precision. Stored values near 1.7e18 (the 2020s) are therefore
    // rounded to steps of 256 ns, and a date read back can differ slightly from the integer
    // stored.
    return pallinor::Date::fromUnixSeconds(static_cast<double>(get(key).dateValue()) / 1e9);
}

std::optional<pallinor::FileDescriptor> XPCMessage::fileHandle(std::string_view key) const {
    return get(key).duplicateFileDescriptor();
}

std::optional<std::array<pallinor::FileDescriptor, 2>> XPCMessage::fileHandles(std::string_view key) const {
    // Exactly entries 0 and 1 are duplicated, whatever else the array holds.
    const Object value = get(key);
    // The size check protects the two index accesses below; an array of one entry gives none,
    // while further entries are ignored.
    if (value.isNull() || value.type() != ObjectType::array || value.items().size() < 2) {
        return std::nullopt;
    }
    auto first = value.items()[0].duplicateFileDescriptor();
    if (!first) {
        return std::nullopt;
    }
    auto second = value.items()[1].duplicateFileDescriptor();
    if (!second) {
        return std::nullopt; // the first duplicate closes here
    }
    return std::array<pallinor::FileDescriptor, 2>{std::move(*first), std::move(*second)};
}

Object XPCMessage::endpoint(std::string_view key) const {
    return get(key);
}

void XPCMessage::set(std::string_view key, std::string value) {
    store(key, Object::string(std::move(value)));
}
void XPCMessage::set(std::string_view key, Bytes value) {
    store(key, Object::data(std::move(value)));
}
void XPCMessage::set(std::string_view key, bool value) {
    store(key, Object::boolean(value));
}
void XPCMessage::set(std::string_view key, std::int64_t value) {
    store(key, Object::int64(value));
}
void XPCMessage::set(std::string_view key, std::uint64_t value) {
    store(key, Object::uint64(value));
}
void XPCMessage::set(std::string_view key, pallinor::Date value) {
    store(key, Object::date(saturatedNanoseconds(value.unixSeconds())));
}

void XPCMessage::set(std::string_view key, pallinor::FileDescriptor&& handle) {
    Object wrapped = Object::fileDescriptor(handle.get());
    if (!wrapped) {
        return;
    }
    // Closed only after wrapping has succeeded; closing it earlier would lose the descriptor on
    // the failure path.
    handle.reset();
    store(key, std::move(wrapped));
}

// The array stays local until every handle is wrapped. With descriptors 4, 7 and 9 where 9 fails,
// 4 and 7 are already closed, the partial array is dropped and the key keeps its earlier value.
// The vector is not shortened: closed entries stay in it as empty handles.
void XPCMessage::set(std::string_view key, std::vector<pallinor::FileDescriptor>& handles) {
    Object array = Object::array();
    for (auto& handle : handles) {
        Object wrapped = Object::fileDescriptor(handle.get());
        if (!wrapped) {
            throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                        "failed to create xpc fd for " + std::to_string(handle.get()));
        }
        array.append(std::move(wrapped));
        handle.reset();
    }
    store(key, std::move(array));
}

void XPCMessage::set(std::string_view key, Object value) {
    store(key, std::move(value));
}

void XPCMessage::set(const ContainerRuntimeError& error) {
    const std::string payload = encodePayload(error);
    // Stored as data and not as a string, because error() reads the key through dataNoCopy().
    store(errorKey, Object::data(Bytes(payload.begin(), payload.end())));
}

void XPCMessage::error() const {
    // The local pointer keeps the bytes alive while the parser reads them through a string_view.
    const SharedBytes payload = dataNoCopy(errorKey);
    if (!payload) {
        return;
    }
    std::string code;
    std::string message;
    try {
        const pallinor::Json document =
            pallinor::parseJson(std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
        const pallinor::ObjectReader reader(document);
        code = reader.required<std::string>("code");
        message = reader.required<std::string>("message");
    } catch (const pallinor::DecodingError&) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                    "received a malformed error payload from the XPC peer");
    }
    throw ContainerRuntimeError(Cofferly::codeFromName(code), std::move(message));
}

std::optional<std::string> XPCMessage::errorKeyDescription() const {
    if (!isErr_) {
        return std::nullopt;
    }
    // Goes through underlying(), which takes the lock, so this method must not hold it: the mutex
    // is not recursive.
    return underlying().errorDescription();
}

bool XPCMessage::operator==(const Object& other) const {
    std::lock_guard lock(*lock_);
    return object_ == other;
}

} // namespace ContainerXPC
