// XPCMessage: the envelope of every request, reply and progress notification of the container services: one
// dictionary (or the error object a connection delivers in place of a reply) with its route under `routeKey`,
// typed reads and writes, and a failure carried as a JSON error payload under `errorKey`.
// A value: copies share the dictionary and one lock, which every single read or write holds around its own
// dictionary access (never across a sequence of them). Reads never fail: an absent value, or one of another type,
// gives none, false, 0 or the epoch. Descriptor setters take ownership of what they store.
//   XPCMessage request("containerList");
//   request.set("listFilters", encodedFilters);
//   XPCMessage reply = client.send(request);   // reply.error() has already run
//   auto containers = reply.dataNoCopy("containers");
#pragma once

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerXPC/Transport/XPCObject.h"
#include "app/base/Date.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerXPC {

using Transport::Object;
using Transport::ObjectType;

class XPCMessage {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Shares the dictionary's storage and keeps it alive; none for an absent value.
    using SharedBytes = std::shared_ptr<const Bytes>;

    static constexpr std::string_view routeKey = "div.azeva.ririzurud.xpc.route";
    static constexpr std::string_view errorKey = "div.azeva.ririzurud.xpc.error";

    // A new request: an empty dictionary holding `route` under routeKey.
    explicit XPCMessage(std::string_view route);
    // Wraps a received object unchanged, with a lock of its own.
    explicit XPCMessage(Object object);

    // The reply dictionary bound to this received request. Throws ContainerRuntimeError invalidState "message
    // has no reply context" for a message that was not received as a request awaiting a reply.
    XPCMessage reply() const;

    Object underlying() const;
    bool isErrorType() const { return isErr_; }

    std::optional<std::string> string(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;
    SharedBytes dataNoCopy(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::int64_t int64(std::string_view key) const;
    std::uint64_t uint64(std::string_view key) const;
    pallinor::Date date(std::string_view key) const;
    // A duplicate of the stored descriptor, owned by the caller; none when absent or not a descriptor.
    std::optional<pallinor::FileDescriptor> fileHandle(std::string_view key) const;
    // Duplicates of entries 0 and 1 of the array under `key`; none when it is not such an array.
    std::optional<std::array<pallinor::FileDescriptor, 2>> fileHandles(std::string_view key) const;
    // Any object under the key, unchanged.
    Object endpoint(std::string_view key) const;

    void set(std::string_view key, std::string value);
    void set(std::string_view key, const char* value) { set(key, std::string(value)); }
    void set(std::string_view key, Bytes value);
    void set(std::string_view key, bool value);
    void set(std::string_view key, std::int64_t value);
    void set(std::string_view key, std::uint64_t value);
    // Nanoseconds since 1970, truncated; dates beyond the int64 range saturate.
    void set(std::string_view key, pallinor::Date value);
    // Stores a duplicate and closes `handle`; when it cannot be wrapped, nothing is stored and the caller keeps it.
    void set(std::string_view key, pallinor::FileDescriptor&& handle);
    // Wraps the handles in order, closing each one wrapped. Throws ContainerRuntimeError internalError "failed to
    // create xpc fd for <n>" and stores nothing when one fails; it and the handles after it stay open.
    void set(std::string_view key, std::vector<pallinor::FileDescriptor>& handles);
    void set(std::string_view key, Object value);
    // Other argument types would convert silently (an int to bool, a pointer to bool): name the type.
    template<class T>
    void set(std::string_view key, T value) = delete;

    // Writes the error payload: {"code": <case name>, "message": <message with the cause appended>}.
    void set(const Cofferly::ContainerRuntimeError& error);
    // Throws the error the payload carries; returns when there is none.
    void error() const;
    // The description of a wrapped error object; none for a dictionary.
    std::optional<std::string> errorKeyDescription() const;

    bool operator==(const Object& other) const;

private:
    Object get(std::string_view key) const;
    void store(std::string_view key, Object value);

    Object object_;
    std::shared_ptr<std::mutex> lock_;
    bool isErr_;
};

} // namespace ContainerXPC
