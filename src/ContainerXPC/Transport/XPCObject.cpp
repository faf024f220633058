/*
 * Implements a dynamically typed value as a shared pointer to one node, whose variant holds the
 * content. The factory functions build the node, the getters ask the variant for their own
 * alternative, and set(), append() and the two context setters change the node in place, which
 * shows through each handle sharing it. Besides its entries a dictionary carries the context it
 * was received with and the request it answers; entries() does not list them.
 */
#include "ContainerXPC/Transport/XPCObject.h"

#include <fcntl.h>
#include <variant>

namespace ContainerXPC::Transport {
namespace {

// A type of its own, since the variant already holds a plain int64 and std::get_if by type needs
// each type to occur once.
struct DateValue {
    std::int64_t nanoseconds;
};
struct FileBox {
    pallinor::FileDescriptor fd;
};
struct EndpointValue {
    std::string name;
};
struct ErrorValue {
    std::string description;
};
struct DictionaryValue {
    std::map<std::string, Object> entries;
    std::shared_ptr<const ReceivedContext> received;
    std::shared_ptr<const ReceivedContext> replyTarget;
};

// Getters that return a reference refer to these when the handle is null or holds another type; a
// temporary would be gone before the caller read it.
const std::string emptyText;
const std::map<std::string, Object> emptyEntries;
const std::vector<Object> emptyItems;
const std::shared_ptr<const ReceivedContext> noContext;

} // namespace

// The alternatives are in ObjectType's order, so the index is the type.
struct Object::Node {
    // DateValue is at index 7, as is ObjectType::date. A type inserted into only one of the lists
    // would shift those after it and make type() wrong.
    std::variant<DictionaryValue, std::vector<Object>, std::string, std::shared_ptr<const Bytes>, bool, std::int64_t,
                 std::uint64_t, DateValue, FileBox, EndpointValue, ErrorValue, std::shared_ptr<Connection>>
        value;
};

namespace {
// Node is a template parameter because Object::Node is private: these free functions can deduce
// the type but could not name it.
template<class T, class Node>
const T* alternative(const std::shared_ptr<Node>& node) {
    return node ? std::get_if<T>(&node->value) : nullptr;
}
template<class T, class Node>
T* mutableAlternative(const std::shared_ptr<Node>& node) {
    return node ? std::get_if<T>(&node->value) : nullptr;
}
} // namespace

Object Object::dictionary() {
    return Object(std::make_shared<Node>(Node{DictionaryValue{}}));
}
Object Object::array() {
    return Object(std::make_shared<Node>(Node{std::vector<Object>{}}));
}
Object Object::string(std::string value) {
    return Object(std::make_shared<Node>(Node{std::move(value)}));
}
Object Object::data(Bytes value) {
    // Behind a shared pointer to const, the bytes can be handed out by dataValue() without a copy
    // and outlive this object.
    return Object(std::make_shared<Node>(Node{std::make_shared<const Bytes>(std::move(value))}));
}
Object Object::sharedData(std::shared_ptr<const Bytes> value) {
    return Object(std::make_shared<Node>(Node{std::move(value)}));
}
Object Object::boolean(bool value) {
    return Object(std::make_shared<Node>(Node{value}));
}
Object Object::int64(std::int64_t value) {
    return Object(std::make_shared<Node>(Node{value}));
}
Object Object::uint64(std::uint64_t value) {
    return Object(std::make_shared<Node>(Node{value}));
}
Object Object::date(std::int64_t nanosecondsSince1970) {
    return Object(std::make_shared<Node>(Node{DateValue{nanosecondsSince1970}}));
}

Object Object::fileDescriptor(int fd) {
    // F_DUPFD_CLOEXEC duplicates and sets close-on-exec in one call, so a process started by
    // another thread in between does not inherit the descriptor.
    const int duplicate = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return {};
    }
    return adoptFileDescriptor(pallinor::FileDescriptor(duplicate));
}

Object Object::adoptFileDescriptor(pallinor::FileDescriptor fd) {
    return Object(std::make_shared<Node>(Node{FileBox{std::move(fd)}}));
}

Object Object::endpoint(std::string name) {
    return Object(std::make_shared<Node>(Node{EndpointValue{std::move(name)}}));
}
Object Object::connection(std::shared_ptr<Connection> connection) {
    return Object(std::make_shared<Node>(Node{std::move(connection)}));
}

// The error singletons are never destroyed: a handler still running on the pool at exit may compare with them.
Object Object::errorObject(const char* description) {
    return Object(std::make_shared<Node>(Node{ErrorValue{description}}));
}
const Object& Object::connectionInvalid() {
    // Errors are equal only by node, so each call must return this one object. The static is
    // initialized once even when threads arrive together.
    static const Object* const error = new Object(errorObject("Connection invalid"));
    return *error;
}
const Object& Object::connectionInterrupted() {
    static const Object* const error = new Object(errorObject("Connection interrupted"));
    return *error;
}
const Object& Object::terminationImminent() {
    static const Object* const error = new Object(errorObject("Termination imminent"));
    return *error;
}

ObjectType Object::type() const {
    // A null handle gives index 0 and so reports dictionary; callers that must tell the two apart
    // ask isNull().
    return static_cast<ObjectType>(node_ ? node_->value.index() : 0);
}

const std::string& Object::stringValue() const {
    const auto* value = alternative<std::string>(node_);
    return value ? *value : emptyText;
}
std::shared_ptr<const Object::Bytes> Object::dataValue() const {
    const auto* value = alternative<std::shared_ptr<const Bytes>>(node_);
    return value ? *value : nullptr;
}
bool Object::boolValue() const {
    const auto* value = alternative<bool>(node_);
    return value && *value;
}
std::int64_t Object::int64Value() const {
    const auto* value = alternative<std::int64_t>(node_);
    return value ? *value : 0;
}
std::uint64_t Object::uint64Value() const {
    const auto* value = alternative<std::uint64_t>(node_);
    return value ? *value : 0;
}
std::int64_t Object::dateValue() const {
    const auto* value = alternative<DateValue>(node_);
    return value ? value->nanoseconds : 0;
}
int Object::fileDescriptorValue() const {
    const auto* value = alternative<FileBox>(node_);
    return value ? value->fd.get() : -1;
}
std::optional<pallinor::FileDescriptor> Object::duplicateFileDescriptor() const {
    const int fd = fileDescriptorValue();
    const int duplicate = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return std::nullopt;
    }
    return pallinor::FileDescriptor(duplicate);
}
const std::string& Object::endpointName() const {
    const auto* value = alternative<EndpointValue>(node_);
    return value ? value->name : emptyText;
}
std::shared_ptr<Connection> Object::connectionValue() const {
    const auto* value = alternative<std::shared_ptr<Connection>>(node_);
    return value ? *value : nullptr;
}
const std::string& Object::errorDescription() const {
    const auto* value = alternative<ErrorValue>(node_);
    return value ? value->description : emptyText;
}

Object Object::get(const std::string& key) const {
    const auto* value = alternative<DictionaryValue>(node_);
    if (!value) {
        return {};
    }
    const auto found = value->entries.find(key);
    // The returned handle shares the stored node, so appending to an array fetched here changes
    // the one in the dictionary. A missing key gives a null handle.
    return found == value->entries.end() ? Object() : found->second;
}
void Object::set(const std::string& key, Object value) {
    if (auto* dictionary = mutableAlternative<DictionaryValue>(node_)) {
        // A null value does not remove the key: entries() still lists it, while get() answers as
        // if it were missing.
        dictionary->entries.insert_or_assign(key, std::move(value));
    }
}
const std::map<std::string, Object>& Object::entries() const {
    const auto* value = alternative<DictionaryValue>(node_);
    return value ? value->entries : emptyEntries;
}
const std::shared_ptr<const ReceivedContext>& Object::receivedContext() const {
    const auto* value = alternative<DictionaryValue>(node_);
    return value ? value->received : noContext;
}
void Object::setReceivedContext(std::shared_ptr<const ReceivedContext> context) {
    if (auto* dictionary = mutableAlternative<DictionaryValue>(node_)) {
        dictionary->received = std::move(context);
    }
}
void Object::setReplyTarget(std::shared_ptr<const ReceivedContext> request) {
    if (auto* dictionary = mutableAlternative<DictionaryValue>(node_)) {
        dictionary->replyTarget = std::move(request);
    }
}
const std::shared_ptr<const ReceivedContext>& Object::replyTarget() const {
    const auto* value = alternative<DictionaryValue>(node_);
    return value ? value->replyTarget : noContext;
}

const std::vector<Object>& Object::items() const {
    const auto* value = alternative<std::vector<Object>>(node_);
    return value ? *value : emptyItems;
}
void Object::append(Object value) {
    if (auto* items = mutableAlternative<std::vector<Object>>(node_)) {
        items->push_back(std::move(value));
    }
}

bool Object::operator==(const Object& other) const {
    // Settles the types compared by identity, makes two null handles equal and spares a deep
    // comparison of a node with itself.
    if (node_ == other.node_) {
        return true;
    }
    // std::get below throws when the alternatives differ, so the index is compared first; int64 5
    // and uint64 5 are therefore unequal.
    if (!node_ || !other.node_ || node_->value.index() != other.node_->value.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            const T& theirs = std::get<T>(other.node_->value);
            if constexpr (std::is_same_v<T, DictionaryValue>) {
                // The map compares its values with this same operator, which makes the comparison
                // deep. The contexts do not count: a received dictionary equals a locally built
                // one with the same entries.
                return mine.entries == theirs.entries;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const Bytes>>) {
                // Compares the bytes, not the pointers; both pointers must be set, as sharedData()
                // requires.
                return *mine == *theirs;
            } else if constexpr (std::is_same_v<T, DateValue>) {
                return mine.nanoseconds == theirs.nanoseconds;
            } else if constexpr (std::is_same_v<T, EndpointValue>) {
                return mine.name == theirs.name;
            } else if constexpr (std::is_same_v<T, FileBox> || std::is_same_v<T, ErrorValue> ||
                                 std::is_same_v<T, std::shared_ptr<Connection>>) {
                return false; // identity only, handled above
            } else {
                return mine == theirs;
            }
        },
        node_->value);
}

} // namespace ContainerXPC::Transport
