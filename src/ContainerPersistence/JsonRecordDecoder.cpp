/*
 * Walks a parsed JSON document on behalf of record types. jsonDecoder() starts at the root, a
 * decoder hands out a keyed, unkeyed or single-value container, and the first two hand out
 * decoders for their children. They all borrow from the one document but own their coding path,
 * which grows by one component per level and names the place in errors. Scalars end in
 * readScalar(), which leaves the checks to ValueReader. A null pointer stands for a missing value;
 * it and JSON null both count as absent and are told apart when an error is thrown.
 */
#include "ContainerPersistence/JsonRecordDecoder.h"

#include "app/base/JsonReader.h"

namespace ContainerPersistence {
namespace {

using pallinor::DecodingError;
using pallinor::Json;
using pallinor::ValueReader;

// Reads at the width asked for and only then widens to the 64-bit alternative of ScalarValue, so
// the range check is that of the narrow type: 300 asked for as Int8 fails instead of arriving as a
// valid int64.
ScalarValue readScalar(const Json& json, const CodingPath& path, ScalarKind kind) {
    const ValueReader value(json, pathText(path));
    switch (kind) {
    case ScalarKind::Int8:
        return std::int64_t{value.read<std::int8_t>()};
    case ScalarKind::Int16:
        return std::int64_t{value.read<std::int16_t>()};
    case ScalarKind::Int32:
        return std::int64_t{value.read<std::int32_t>()};
    case ScalarKind::Int64:
    case ScalarKind::Int:
        return value.read<std::int64_t>();
    case ScalarKind::UInt8:
        return std::uint64_t{value.read<std::uint8_t>()};
    case ScalarKind::UInt16:
        return std::uint64_t{value.read<std::uint16_t>()};
    case ScalarKind::UInt32:
        return std::uint64_t{value.read<std::uint32_t>()};
    case ScalarKind::UInt64:
    case ScalarKind::UInt:
        return value.read<std::uint64_t>();
    case ScalarKind::Float:
        return double{value.read<float>()};
    case ScalarKind::Double:
        return value.read<double>();
    case ScalarKind::Bool:
        return value.read<bool>();
    case ScalarKind::String:
        return value.read<std::string>();
    }
    // Every listed kind returns above, so this is reached only by a value outside the enumerators.
    throw DecodingError(DecodingError::Kind::dataCorrupted, pathText(path), "unknown scalar kind");
}

bool isAbsent(const Json* json) {
    return json == nullptr || json->is_null();
}

// Call it only for a value that isAbsent() accepts: whatever is not a null pointer is reported as
// a JSON null.
[[noreturn]] void failAbsent(const Json* json, const CodingPath& path) {
    if (json == nullptr) {
        throw DecodingError(DecodingError::Kind::keyNotFound, pathText(path), "the key is missing");
    }
    throw DecodingError(DecodingError::Kind::valueNotFound, pathText(path), "the value is null");
}

// Works on a copy, so the container's own path stays the same for the next child.
CodingPath childPath(const CodingPath& path, std::string component) {
    CodingPath child = path;
    child.push_back(std::move(component));
    return child;
}

class JsonKeyedContainer : public KeyedContainer {
public:
    JsonKeyedContainer(const Json* object, CodingPath path)
        : object_(object)
        , path_(std::move(path)) {}

    const CodingPath& codingPath() const override { return path_; }
    ScalarValue decodeScalar(ScalarKind kind, const std::string& key) const override {
        const Json* member = find(key);
        if (isAbsent(member)) {
            failAbsent(member, childPath(path_, key));
        }
        return readScalar(*member, childPath(path_, key), kind);
    }
    std::optional<ScalarValue> decodeScalarIfPresent(ScalarKind kind, const std::string& key) const override {
        const Json* member = find(key);
        // Only absence gives nullopt; a present value of the wrong kind still throws from
        // readScalar().
        return isAbsent(member) ? std::nullopt : std::optional(readScalar(*member, childPath(path_, key), kind));
    }
    // Defined below JsonDecoder, because it creates one and the class must be complete there.
    std::unique_ptr<Decoder> decoderFor(const std::string& key) const override;

private:
    const Json* find(const std::string& key) const {
        // A missing or null object has no keys, so every lookup in it misses and the usual
        // missing-key handling applies.
        if (object_ == nullptr) {
            return nullptr;
        }
        const auto member = object_->find(key);
        return member == object_->end() ? nullptr : &*member;
    }

    // Null for an absent object, otherwise borrowed from the document.
    const Json* object_;
    CodingPath path_;
};

class JsonUnkeyedContainer : public UnkeyedContainer {
public:
    JsonUnkeyedContainer(const Json& array, CodingPath path)
        : array_(array)
        , path_(std::move(path)) {}

    const CodingPath& codingPath() const override { return path_; }
    std::optional<std::size_t> count() const override { return array_.size(); }
    bool isAtEnd() const override { return index_ >= array_.size(); }
    std::size_t currentIndex() const override { return index_; }
    ScalarValue decodeScalar(ScalarKind kind) override {
        // next() must run first: it checks the bounds and advances index_, so the element it
        // claimed is at index_ - 1. The element stays consumed even if reading it then fails.
        const CodingPath path = next();
        const Json& element = array_[index_ - 1];
        if (element.is_null()) {
            failAbsent(&element, path);
        }
        return readScalar(element, path, kind);
    }
    std::unique_ptr<Decoder> nextElementDecoder(const std::string&) override;

private:
    CodingPath next() {
        if (isAtEnd()) {
            throw DecodingError(DecodingError::Kind::valueNotFound, pathText(path_),
                                "Unkeyed container is at end (index " + std::to_string(index_) + ", count " +
                                    std::to_string(array_.size()) + ").");
        }
        // The old index goes into the path and the container moves on: at index 0 the component is
        // "[0]" and index_ becomes 1. The end check above comes first, so a failed call leaves the
        // index alone.
        return childPath(path_, "[" + std::to_string(index_++) + "]");
    }

    const Json& array_;
    CodingPath path_;
    std::size_t index_ = 0;
};

class JsonSingleValueContainer : public SingleValueContainer {
public:
    JsonSingleValueContainer(const Json* value, CodingPath path)
        : value_(value)
        , path_(std::move(path)) {}

    const CodingPath& codingPath() const override { return path_; }
    // True for a missing value as well as for a JSON null.
    bool decodeNil() const override { return isAbsent(value_); }
    ScalarValue decodeScalar(ScalarKind kind) const override {
        if (isAbsent(value_)) {
            failAbsent(value_, path_);
        }
        return readScalar(*value_, path_, kind);
    }

private:
    const Json* value_;
    CodingPath path_;
};

class JsonDecoder : public Decoder {
public:
    JsonDecoder(const Json* value, CodingPath path, std::shared_ptr<const DecodingStrategies> strategies)
        : value_(value)
        , path_(std::move(path))
        , strategies_(std::move(strategies)) {}

    const CodingPath& codingPath() const override { return path_; }
    const DecodingStrategies& strategies() const override { return *strategies_; }
    std::unique_ptr<KeyedContainer> container() const override {
        // A present value that is not an object goes to the strict reader for its error, and the
        // result is dropped. An absent value passes on as a container without keys, which lets
        // optional fields fall back to their defaults.
        if (!isAbsent(value_) && !value_->is_object()) {
            (void)ValueReader(*value_, pathText(path_)).object();
        }
        return std::make_unique<JsonKeyedContainer>(isAbsent(value_) ? nullptr : value_, path_);
    }
    std::unique_ptr<UnkeyedContainer> unkeyedContainer() const override {
        // Unlike a keyed container, an absent array is an error and not an empty one.
        if (isAbsent(value_)) {
            failAbsent(value_, path_);
        }
        (void)ValueReader(*value_, pathText(path_)).elements();
        return std::make_unique<JsonUnkeyedContainer>(*value_, path_);
    }
    std::unique_ptr<SingleValueContainer> singleValueContainer() const override {
        return std::make_unique<JsonSingleValueContainer>(value_, path_);
    }

private:
    // Borrowed from the document, and null when the parent had no such key.
    const Json* value_;
    CodingPath path_;
    std::shared_ptr<const DecodingStrategies> strategies_;
};

// JSON needs no strategies: every type it holds reads itself.
const std::shared_ptr<const DecodingStrategies>& noStrategies() {
    // Built on first use and shared by all decoders here, so a child decoder costs no new
    // strategies object.
    static const auto strategies = std::make_shared<const DecodingStrategies>();
    return strategies;
}

// A missing key is no error yet: the child decoder gets a null pointer, and the container asked of
// it decides whether absence fails.
std::unique_ptr<Decoder> JsonKeyedContainer::decoderFor(const std::string& key) const {
    return std::make_unique<JsonDecoder>(find(key), childPath(path_, key), noStrategies());
}

std::unique_ptr<Decoder> JsonUnkeyedContainer::nextElementDecoder(const std::string&) {
    // Taken before the element's address, since next() is what moves index_ past it.
    CodingPath path = next();
    return std::make_unique<JsonDecoder>(&array_[index_ - 1], std::move(path), noStrategies());
}

} // namespace

std::unique_ptr<Decoder> jsonDecoder(const pallinor::Json& document) {
    return std::make_unique<JsonDecoder>(&document, CodingPath{}, noStrategies());
}

} // namespace ContainerPersistence
