// XPCObject: one value of the message layer, the stand-in for an XPC object: a dictionary, an array, a string,
// data, a Boolean, a signed or unsigned 64-bit integer, a date (int64 nanoseconds since 1970), a file descriptor,
// an endpoint, an error or a connection. A shared handle: copies refer to the same value; a null handle is none.
// Dictionaries and arrays are mutable and not synchronized: whoever shares one guards it (the message envelope
// does with its lock). A file-descriptor object owns a close-on-exec duplicate of the descriptor it was made
// from. Error and connection objects never travel; the three connection errors are singletons.
//   Object request = Object::dictionary();
//   request.set("div.azeva.ririzurud.xpc.route", Object::string("containerList"));
//   if (reply.type() == ObjectType::error && reply == Object::connectionInvalid()) ...
#pragma once

#include "app/process/ChildProcess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ContainerXPC::Transport {

class Connection;

enum class ObjectType {
    dictionary,
    array,
    string,
    data,
    boolean,
    int64,
    uint64,
    date,
    fileDescriptor,
    endpoint,
    error,
    connection
};

// Where a received dictionary came from: the peer's credentials and, for a request, the id its reply answers.
struct ReceivedContext {
    std::weak_ptr<Connection> connection;
    std::optional<std::uint64_t> requestId;
    pid_t peerPid = 0;
    uid_t peerEuid = 0;
};

class Object {
public:
    using Bytes = std::vector<std::uint8_t>;

    Object() = default;

    static Object dictionary();
    static Object array();
    static Object string(std::string value);
    static Object data(Bytes value);
    // Data that shares `value` instead of copying it; `value` must be set and must not change any more.
    static Object sharedData(std::shared_ptr<const Bytes> value);
    static Object boolean(bool value);
    static Object int64(std::int64_t value);
    static Object uint64(std::uint64_t value);
    static Object date(std::int64_t nanosecondsSince1970);
    // Keeps a duplicate of `fd`; none when it cannot be duplicated (a closed descriptor, the process limit).
    static Object fileDescriptor(int fd);
    static Object adoptFileDescriptor(pallinor::FileDescriptor fd);
    static Object endpoint(std::string name);
    static Object connection(std::shared_ptr<Connection> connection);
    static const Object& connectionInvalid();
    static const Object& connectionInterrupted();
    static const Object& terminationImminent();

    bool isNull() const { return !node_; }
    explicit operator bool() const { return node_ != nullptr; }
    ObjectType type() const;

    // The value of a scalar; the empty or zero value when the object is of another type.
    const std::string& stringValue() const;
    std::shared_ptr<const Bytes> dataValue() const;
    bool boolValue() const;
    std::int64_t int64Value() const;
    std::uint64_t uint64Value() const;
    std::int64_t dateValue() const;
    // The boxed descriptor itself (the object keeps owning it), or -1.
    int fileDescriptorValue() const;
    // A new close-on-exec duplicate the caller owns; none for another type or when dup fails.
    std::optional<pallinor::FileDescriptor> duplicateFileDescriptor() const;
    const std::string& endpointName() const;
    std::shared_ptr<Connection> connectionValue() const;
    // The description stored in an error object.
    const std::string& errorDescription() const;

    // Dictionaries.
    Object get(const std::string& key) const;
    void set(const std::string& key, Object value);
    const std::map<std::string, Object>& entries() const;
    const std::shared_ptr<const ReceivedContext>& receivedContext() const;
    void setReceivedContext(std::shared_ptr<const ReceivedContext> context);
    // The received request a reply dictionary answers; sending the reply on any connection goes to it.
    void setReplyTarget(std::shared_ptr<const ReceivedContext> request);
    const std::shared_ptr<const ReceivedContext>& replyTarget() const;

    // Arrays.
    const std::vector<Object>& items() const;
    void append(Object value);

    // Equality of values: same type and same content, deep for dictionaries and arrays; descriptors, errors and
    // connections are equal only to themselves.
    bool operator==(const Object& other) const;

private:
    struct Node;
    explicit Object(std::shared_ptr<Node> node)
        : node_(std::move(node)) {}
    static Object errorObject(const char* description);

    std::shared_ptr<Node> node_;
};

} // namespace ContainerXPC::Transport
