/*
 * Presents a configuration snapshot as a tree of decoders. A decoder holds a path and hands out a
 * keyed, unkeyed or single-value container there; the keyed one makes a child's decoder by
 * lengthening the path. No value is looked up until a container is asked for one. readScalar then
 * picks the snapshot's reader for the kind wanted, and fitted checks integers against their width.
 * Decoders and containers refer to the snapshot without owning it, so it must outlive them, while
 * the decoding strategies are shared down the tree.
 */
#include "ContainerPersistence/ConfigSnapshotDecoder.h"

#include <limits>

namespace ContainerPersistence {
namespace {

using pallinor::DecodingError;
using Kind = DecodingError::Kind;

// Works on a copy, so the parent's path stays usable for its other keys.
CodingPath with(const CodingPath& path, const std::string& key) {
    CodingPath child = path;
    child.push_back(key);
    return child;
}

std::string quoted(const CodingPath& key) {
    return "\"" + pathText(key) + "\"";
}

[[noreturn]] void fail(Kind kind, const CodingPath& path, std::string description) {
    throw DecodingError(kind, pathText(path), std::move(description));
}

// The integer checked against the width asked for; a failure names `path`.
ScalarValue fitted(std::int64_t value, ScalarKind kind, const CodingPath& path) {
    // Both ends are included. For UInt8 the range is 0 to 255, so 255 passes and 300 fails; for
    // Int8 it is -128 to 127, so 200 fails.
    const auto fits = [&](std::int64_t low, std::int64_t high) {
        return value >= low && value <= high;
    };
    bool inRange = true;
    switch (kind) {
    case ScalarKind::Int8:
        inRange = fits(std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max());
        break;
    case ScalarKind::Int16:
        inRange = fits(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        break;
    case ScalarKind::Int32:
        inRange = fits(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        break;
    case ScalarKind::UInt8:
        inRange = fits(0, std::numeric_limits<std::uint8_t>::max());
        break;
    case ScalarKind::UInt16:
        inRange = fits(0, std::numeric_limits<std::uint16_t>::max());
        break;
    case ScalarKind::UInt32:
        inRange = fits(0, std::numeric_limits<std::uint32_t>::max());
        break;
    case ScalarKind::UInt64:
    case ScalarKind::UInt:
        // The snapshot holds signed 64-bit integers, so only a negative value can miss these
        // kinds. Values above the signed maximum cannot arrive here.
        inRange = value >= 0;
        break;
    // The kinds not listed above get no narrower range than the snapshot's own integer.
    default:
        break;
    }
    if (!inRange) {
        fail(Kind::typeMismatch, path,
             "Value " + std::to_string(value) + " does not fit in " + scalarKindName(kind) + ".");
    }
    // Unsigned kinds travel as the unsigned alternative of ScalarValue and the others as the
    // signed one. The cast keeps the value, because the range check has already turned negatives
    // away.
    if (isUnsignedInteger(kind)) {
        return static_cast<std::uint64_t>(value);
    }
    return value;
}

// The snapshot's value of the kind's family at the key, range-checked; nothing when it holds none of that family.
std::optional<ScalarValue> readScalar(const ConfigSnapshot& snapshot, ScalarKind kind, const CodingPath& key,
                                      const CodingPath& rangePath) {
    switch (kind) {
    case ScalarKind::String:
        if (std::optional<std::string> text = snapshot.string(key)) {
            return ScalarValue(std::move(*text));
        }
        return std::nullopt;
    case ScalarKind::Bool:
        if (const std::optional<bool> value = snapshot.boolean(key)) {
            return ScalarValue(*value);
        }
        return std::nullopt;
    case ScalarKind::Float:
        if (const std::optional<double> value = snapshot.number(key)) {
            // Rounds to float and widens back, so the caller sees the precision it asked for: 0.1
            // becomes about 0.100000001.
            return ScalarValue(static_cast<double>(static_cast<float>(*value)));
        }
        return std::nullopt;
    case ScalarKind::Double:
        if (const std::optional<double> value = snapshot.number(key)) {
            return ScalarValue(*value);
        }
        return std::nullopt;
    // The kinds left over are read as integers. A value that is there but too wide throws, whereas
    // a value of another family gives nothing and leaves the choice of error to the caller.
    default:
        if (const std::optional<std::int64_t> value = snapshot.integer(key)) {
            return fitted(*value, kind, rangePath);
        }
        return std::nullopt;
    }
}

// Looks for a scalar of one of four families. An array or a table at the key counts as no value,
// just like an absent key.
bool hasValue(const ConfigSnapshot& snapshot, const CodingPath& key) {
    return snapshot.string(key) || snapshot.integer(key) || snapshot.number(key) || snapshot.boolean(key);
}

std::string noValueFound(const CodingPath& key) {
    return "No value found for key " + quoted(key) + ".";
}

// Reads the children of one path. It does not check that a table is there: for a missing section
// the optional reads simply give nothing, which is how a section falls back to its defaults.
class SnapshotKeyedContainer : public KeyedContainer {
public:
    SnapshotKeyedContainer(const ConfigSnapshot& snapshot, CodingPath path,
                           std::shared_ptr<const DecodingStrategies> strategies)
        : snapshot_(snapshot)
        , path_(std::move(path))
        , strategies_(std::move(strategies)) {}

    const CodingPath& codingPath() const override { return path_; }

    ScalarValue decodeScalar(ScalarKind kind, const std::string& key) const override {
        const CodingPath full = with(path_, key);
        std::optional<ScalarValue> value = readScalar(snapshot_, kind, full, full);
        // A value of another family ends here too, so a required integer written as text is
        // reported as keyNotFound.
        if (!value) {
            fail(Kind::keyNotFound, full, noValueFound(full));
        }
        return std::move(*value);
    }

    std::optional<ScalarValue> decodeScalarIfPresent(ScalarKind kind, const std::string& key) const override {
        const CodingPath full = with(path_, key);
        // Presence is settled before the kind, so that an absent key gives nothing while a present
        // value of the wrong kind is an error instead of silently taking the default.
        if (!hasValue(snapshot_, full)) {
            return std::nullopt;
        }
        const bool plainKind = kind == ScalarKind::Bool || kind == ScalarKind::String || kind == ScalarKind::Double ||
                               kind == ScalarKind::Int || kind == ScalarKind::Float;
        // The kinds outside the list use the required read, which changes the error for a wrong
        // type: text at a key fails as typeMismatch when asked for as Int, but as keyNotFound when
        // asked for as Int32.
        if (!plainKind) {
            return decodeScalar(kind, key);
        }
        std::optional<ScalarValue> value = readScalar(snapshot_, kind, full, full);
        if (!value) {
            fail(Kind::typeMismatch, full,
                 std::string("Expected ") + scalarKindName(kind) + " at " + quoted(full) +
                     " but found a value of a different type.");
        }
        return value;
    }

    std::unique_ptr<Decoder> decoderFor(const std::string& key) const override;

private:
    const ConfigSnapshot& snapshot_;
    CodingPath path_;
    std::shared_ptr<const DecodingStrategies> strategies_;
};

// Reads an array element by element. The snapshot can fetch an array only by element type, which
// is unknown until the first decodeScalar, so that call loads the whole array into resolved_ and
// later calls take from it.
class SnapshotUnkeyedContainer : public UnkeyedContainer {
public:
    SnapshotUnkeyedContainer(const ConfigSnapshot& snapshot, CodingPath path)
        : snapshot_(snapshot)
        , path_(std::move(path)) {}

    const CodingPath& codingPath() const override { return path_; }
    std::optional<std::size_t> count() const override { return resolvedCount(); }
    // Before the first read the length is unknown and this is false, even for an empty array. With
    // two elements it turns true once the index reaches 2.
    bool isAtEnd() const override {
        const std::optional<std::size_t> length = resolvedCount();
        return length && index_ >= *length;
    }
    std::size_t currentIndex() const override { return index_; }

    ScalarValue decodeScalar(ScalarKind kind) override {
        // Must come before the count is taken: it either leaves an array loaded or throws, so the
        // optional below holds a length.
        resolve(kind);
        const std::size_t length = *resolvedCount();
        if (index_ >= length) {
            fail(Kind::valueNotFound, path_,
                 "Unkeyed container is at end (index " + std::to_string(index_) + ", count " + std::to_string(length) +
                     ").");
        }
        // The index moves on before the range check, so an integer that does not fit is already
        // passed when the error is thrown. The error names the array's path, not the element.
        const std::size_t at = index_++;
        return std::visit(
            [&](const auto& elements) -> ScalarValue {
                using Element = typename std::decay_t<decltype(elements)>::value_type;
                if constexpr (std::is_same_v<Element, std::int64_t>) {
                    return fitted(elements[at], kind, path_);
                } else if constexpr (std::is_same_v<Element, double>) {
                    return kind == ScalarKind::Float ? static_cast<double>(static_cast<float>(elements[at]))
                                                     : elements[at];
                } else {
                    // The cast matters for booleans, since indexing a std::vector<bool> gives a
                    // proxy object and not a bool.
                    return ScalarValue(static_cast<Element>(elements[at]));
                }
            },
            resolved_);
    }

    // Throws at once for any element that is not a scalar; the snapshot has no reader for arrays
    // of tables.
    std::unique_ptr<Decoder> nextElementDecoder(const std::string& typeName) override {
        fail(Kind::dataCorrupted, path_,
             "ConfigSnapshotDecoder does not support decoding arrays of " + typeName +
                 ". Only arrays of primitive types (String, Int, Double, Bool) are supported.");
    }

private:
    // Marks an array not loaded yet. Its members exist because std::visit compiles the visitor for
    // each alternative; they let this one pass through the same code as the real lists.
    struct Unread {
        using value_type = bool;
        std::size_t size() const { return 0; }
        bool operator[](std::size_t) const { return false; }
    };
    using Resolved = std::variant<Unread, std::vector<std::string>, std::vector<std::int64_t>, std::vector<double>,
                                  std::vector<bool>>;

    std::optional<std::size_t> resolvedCount() const {
        if (std::holds_alternative<Unread>(resolved_)) {
            return std::nullopt;
        }
        return std::visit([](const auto& elements) { return elements.size(); }, resolved_);
    }

    template<class Elements>
    void resolveAs(std::optional<Elements> elements, const char* family) {
        // Must stay ahead of the emptiness check, because resolve passes nothing when the family
        // is already loaded. Returning here keeps the loaded elements.
        if (std::holds_alternative<Elements>(resolved_)) {
            return;
        }
        if (!elements) {
            fail(Kind::valueNotFound, path_,
                 std::string("No ") + family + " array found for key " + quoted(path_) + ".");
        }
        resolved_ = std::move(*elements);
    }

    // Passes nothing for a family already loaded, which saves fetching the array again for each
    // element. Integer widths share one family, so Int8 may follow Int32. Changing family in an
    // array with elements throws, as the snapshot answers it for one family only; an empty array
    // answers all of them, so the switch happens only while the index is 0.
    void resolve(ScalarKind kind) {
        if (kind == ScalarKind::String) {
            resolveAs(std::holds_alternative<std::vector<std::string>>(resolved_) ? std::nullopt
                                                                                  : snapshot_.strings(path_),
                      "string");
        } else if (kind == ScalarKind::Bool) {
            resolveAs(std::holds_alternative<std::vector<bool>>(resolved_) ? std::nullopt : snapshot_.booleans(path_),
                      "bool");
        } else if (kind == ScalarKind::Double || kind == ScalarKind::Float) {
            resolveAs(std::holds_alternative<std::vector<double>>(resolved_) ? std::nullopt : snapshot_.numbers(path_),
                      "double");
        } else {
            resolveAs(std::holds_alternative<std::vector<std::int64_t>>(resolved_) ? std::nullopt
                                                                                   : snapshot_.integers(path_),
                      "int");
        }
    }

    const ConfigSnapshot& snapshot_;
    CodingPath path_;
    Resolved resolved_;
    // The next element to read; it only grows, and a read at the end throws without moving it.
    std::size_t index_ = 0;
};

// Reads the scalar at the decoder's own path, with no key added.
class SnapshotSingleValueContainer : public SingleValueContainer {
public:
    SnapshotSingleValueContainer(const ConfigSnapshot& snapshot, CodingPath path)
        : snapshot_(snapshot)
        , path_(std::move(path)) {}

    const CodingPath& codingPath() const override { return path_; }
    // Also true for an array or a table, since hasValue looks for scalars only.
    bool decodeNil() const override { return !hasValue(snapshot_, path_); }
    ScalarValue decodeScalar(ScalarKind kind) const override {
        std::optional<ScalarValue> value = readScalar(snapshot_, kind, path_, path_);
        if (!value) {
            // Reported as valueNotFound where the keyed container says keyNotFound, because no key
            // was asked for here.
            fail(Kind::valueNotFound, path_, noValueFound(path_));
        }
        return std::move(*value);
    }

private:
    const ConfigSnapshot& snapshot_;
    CodingPath path_;
};

// Offers three views of one path and checks none of them against the snapshot; a wrong shape shows
// up only when a value is read.
class SnapshotDecoder : public Decoder {
public:
    SnapshotDecoder(const ConfigSnapshot& snapshot, CodingPath path,
                    std::shared_ptr<const DecodingStrategies> strategies)
        : snapshot_(snapshot)
        , path_(std::move(path))
        , strategies_(std::move(strategies)) {}

    const CodingPath& codingPath() const override { return path_; }
    const DecodingStrategies& strategies() const override { return *strategies_; }
    std::unique_ptr<KeyedContainer> container() const override {
        return std::make_unique<SnapshotKeyedContainer>(snapshot_, path_, strategies_);
    }
    std::unique_ptr<UnkeyedContainer> unkeyedContainer() const override {
        // Gets no strategies, as it decodes scalars only and makes no child decoders.
        return std::make_unique<SnapshotUnkeyedContainer>(snapshot_, path_);
    }
    std::unique_ptr<SingleValueContainer> singleValueContainer() const override {
        return std::make_unique<SnapshotSingleValueContainer>(snapshot_, path_);
    }

private:
    const ConfigSnapshot& snapshot_;
    CodingPath path_;
    std::shared_ptr<const DecodingStrategies> strategies_;
};

// Defined here because it needs the complete SnapshotDecoder, which in turn creates this
// container. Passing the strategies on makes them apply at each depth.
std::unique_ptr<Decoder> SnapshotKeyedContainer::decoderFor(const std::string& key) const {
    return std::make_unique<SnapshotDecoder>(snapshot_, with(path_, key), strategies_);
}

} // namespace

// Starts at an empty path, relative to the snapshot's scope. With a snapshot scoped to {"build"},
// the key "cpus" reads build's cpus, but errors name only "cpus", since the scope is not part of
// the path.
std::unique_ptr<Decoder> snapshotDecoder(const ConfigSnapshot& snapshot,
                                         std::shared_ptr<const DecodingStrategies> strategies) {
    return std::make_unique<SnapshotDecoder>(snapshot, CodingPath{}, std::move(strategies));
}

ConfigSnapshotDecoder::ConfigSnapshotDecoder(const std::vector<ConfigDecodingStrategy>& decodingStrategies) {
    // Filled in the order given and complete before it is stored, so one set can be shared instead
    // of copied for each decoder.
    auto strategies = std::make_shared<DecodingStrategies>();
    for (const ConfigDecodingStrategy& strategy : decodingStrategies) {
        strategies->add(strategy.valueType, strategy.decode);
    }
    strategies_ = std::move(strategies);
}

} // namespace ContainerPersistence
