/*
 * Turns a message dictionary into the bytes, shared data pieces and descriptors of one frame, and
 * turns a received body back into an object. encodeFrame walks the object tree depth first,
 * writing a tag before each value, and fills in the header last. decodeFrameBody walks the body in
 * the same order and takes it only if every byte, descriptor and data piece is used. Integers are
 * little-endian on both sides, and nesting, size and descriptor limits are checked in both
 * directions. Whatever breaks a rule throws FrameError, so no partial frame or object is returned.
 */
#include "ContainerXPC/Transport/Frame.h"

#include <cstring>
#include <set>

namespace ContainerXPC::Transport {
namespace {

using Tag = ValueTag;

// Writes the low `width` bytes, lowest first: 0x0102 with width 4 gives 02 01 00 00. Higher bytes
// are dropped silently, so callers must know that the value fits.
void putInteger(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Appends values to a frame whose header space is already there. An exception leaves the frame
// half written, so it must then be thrown away, as encodeFrame does with its local one.
class Encoder {
public:
    explicit Encoder(EncodedFrame& frame)
        : frame_(frame) {}

    // The bytes of the data values shared, not copied into the frame's bytes.
    std::size_t sharedSize() const { return sharedSize_; }

    void value(const Object& object, std::size_t depth) {
        switch (object.type()) {
        case ObjectType::dictionary:
            nested(depth);
            tag(Tag::dictionary);
            length(object.entries().size());
            for (const auto& [key, entry] : object.entries()) {
                text(key);
                value(entry, depth + 1);
            }
            return;
        case ObjectType::array:
            nested(depth);
            tag(Tag::array);
            length(object.items().size());
            for (const Object& item : object.items()) {
                value(item, depth + 1);
            }
            return;
        case ObjectType::string:
            tag(Tag::string);
            text(object.stringValue());
            return;
        case ObjectType::data: {
            tag(Tag::data);
            auto bytes = object.dataValue();
            length(bytes->size());
            // Tag and length are written inline in both cases, so the wire form is the same. A
            // large value is only noted with the place where its bytes belong, counted from the
            // start of the frame with its header; gather() puts them back there.
            if (bytes->size() >= sharedDataMinimum) {
                sharedSize_ += bytes->size();
                frame_.shared.push_back({out().size(), std::move(bytes)});
            } else {
                out().insert(out().end(), bytes->begin(), bytes->end());
            }
            return;
        }
        case ObjectType::boolean:
            tag(Tag::boolean);
            out().push_back(object.boolValue() ? 1 : 0);
            return;
        case ObjectType::int64:
            tag(Tag::int64);
            putInteger(out(), static_cast<std::uint64_t>(object.int64Value()), 8);
            return;
        case ObjectType::uint64:
            tag(Tag::uint64);
            putInteger(out(), object.uint64Value(), 8);
            return;
        case ObjectType::date:
            tag(Tag::date);
            putInteger(out(), static_cast<std::uint64_t>(object.dateValue()), 8);
            return;
        case ObjectType::fileDescriptor: {
            // The body holds only an index into the frame's descriptors: the first gets 0, the
            // next 1. The index is written before the push, while the size is still this
            // descriptor's position.
            if (frame_.descriptors.size() == maximumFrameDescriptors) {
                throw FrameError("XPC message carries too many descriptors");
            }
            auto duplicate = object.duplicateFileDescriptor();
            if (!duplicate) {
                throw FrameError("XPC message descriptor cannot be duplicated");
            }
            tag(Tag::fileDescriptor);
            putInteger(out(), frame_.descriptors.size(), 4);
            frame_.descriptors.push_back(std::move(*duplicate));
            return;
        }
        case ObjectType::endpoint:
            tag(Tag::endpoint);
            text(object.endpointName());
            return;
        case ObjectType::error:
        case ObjectType::connection:
            break;
        }
        throw FrameError("XPC message holds an object that cannot be sent");
    }

private:
    std::vector<std::uint8_t>& out() { return frame_.bytes; }
    void tag(Tag tag) { out().push_back(static_cast<std::uint8_t>(tag)); }
    void length(std::size_t size) {
        // Checked before the write, because putInteger would cut a larger size to its low four
        // bytes. It bounds one length or count; encodeFrame checks the sum.
        if (size > maximumFrameBody) {
            throw FrameError("XPC message exceeds the frame limit");
        }
        putInteger(out(), size, 4);
    }
    void text(const std::string& value) {
        length(value.size());
        out().insert(out().end(), value.begin(), value.end());
    }
    static void nested(std::size_t depth) {
        // The root dictionary has depth 1 and `maximumNesting` itself is still allowed. Only
        // containers are checked, which is enough to bound the recursion.
        if (depth > maximumNesting) {
            throw FrameError("XPC message nests too deep");
        }
    }

    EncodedFrame& frame_;
    std::size_t sharedSize_ = 0;
};

// Reads a body front to back with `position_`, which never passes the end of `body_`. Descriptors
// are moved out of the caller's vector as the values that name them are read.
class Decoder {
public:
    Decoder(std::span<const std::uint8_t> body, std::vector<pallinor::FileDescriptor>& descriptors,
            std::span<const DataApart> apart)
        : body_(body)
        , descriptors_(descriptors)
        , apart_(apart) {}

    Object root() {
        if (static_cast<Tag>(byte()) != Tag::dictionary) {
            throw FrameError("frame body is not a dictionary");
        }
        Object result = dictionary(1);
        if (position_ != body_.size()) {
            throw FrameError("frame body has trailing bytes");
        }
        // Indexes in `used_` are distinct and below the descriptor count, so equal sizes mean that
        // each descriptor was named exactly once.
        if (used_.size() != descriptors_.size()) {
            throw FrameError("frame carries descriptors it does not name");
        }
        if (nextApart_ != apart_.size()) {
            throw FrameError("frame body has data apart that no value takes");
        }
        return result;
    }

private:
    Object value(std::size_t depth) {
        switch (static_cast<Tag>(byte())) {
        case Tag::dictionary:
            return dictionary(depth);
        case Tag::array: {
            nested(depth);
            Object array = Object::array();
            // The count comes from the peer, so nothing is reserved for it. Each item takes at
            // least its tag byte, so a count larger than the body holds ends with a throw in
            // take().
            for (std::uint32_t count = integer(4), i = 0; i < count; ++i) {
                array.append(value(depth + 1));
            }
            return array;
        }
        case Tag::string:
            return Object::string(text());
        case Tag::data: {
            const auto length = integer(4);
            // Offsets here count from the start of the body, without the header and without the
            // bytes of earlier pieces. For a dictionary with the one key "k", the data belongs at
            // 1 + 4 + 4 + 1 + 1 + 4 = 15. Pieces must come in body order, as only the next one is
            // compared, and `position_` stays put because the piece's bytes are not in `body_`.
            if (nextApart_ < apart_.size() && apart_[nextApart_].offset == position_) {
                const DataApart& piece = apart_[nextApart_++];
                if (piece.bytes->size() != length) {
                    throw FrameError("data apart of another length");
                }
                return Object::sharedData(piece.bytes);
            }
            const auto bytes = take(length);
            return Object::data(Object::Bytes(bytes.begin(), bytes.end()));
        }
        case Tag::boolean: {
            const std::uint8_t flag = byte();
            if (flag > 1) {
                throw FrameError("malformed Boolean");
            }
            return Object::boolean(flag == 1);
        }
        case Tag::int64:
            return Object::int64(static_cast<std::int64_t>(integer(8)));
        case Tag::uint64:
            return Object::uint64(integer(8));
        case Tag::date:
            return Object::date(static_cast<std::int64_t>(integer(8)));
        case Tag::fileDescriptor: {
            const auto index = integer(4);
            // A second use of an index must fail, since the first one has moved the descriptor
            // away.
            if (index >= descriptors_.size() || !used_.insert(index).second) {
                throw FrameError("malformed descriptor index");
            }
            return Object::adoptFileDescriptor(std::move(descriptors_[index]));
        }
        case Tag::endpoint:
            return Object::endpoint(text());
        }
        throw FrameError("unknown value tag");
    }

    Object dictionary(std::size_t depth) {
        nested(depth);
        Object dictionary = Object::dictionary();
        for (std::uint32_t count = integer(4), i = 0; i < count; ++i) {
            std::string key = text();
            if (dictionary.entries().contains(key)) {
                throw FrameError("duplicate key");
            }
            dictionary.set(key, value(depth + 1));
        }
        return dictionary;
    }

    static void nested(std::size_t depth) {
        if (depth > maximumNesting) {
            throw FrameError("frame nests too deep");
        }
    }
    std::span<const std::uint8_t> take(std::uint64_t count) {
        // Compares with what is left instead of adding to `position_`, so a huge count cannot wrap
        // around.
        if (count > body_.size() - position_) {
            throw FrameError("length past the body");
        }
        const auto bytes = body_.subspan(position_, count);
        position_ += count;
        return bytes;
    }
    std::uint8_t byte() { return take(1)[0]; }
    std::uint64_t integer(std::size_t width) {
        const auto bytes = take(width);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Widened before the shift: a byte would be promoted only to int, too narrow for the
            // shifts by 32 and more of an eight-byte value.
            value |= std::uint64_t{bytes[i]} << (8 * i);
        }
        return value;
    }
    std::string text() {
        const auto bytes = take(integer(4));
        return std::string(bytes.begin(), bytes.end());
    }

    std::span<const std::uint8_t> body_;
    // Refers to the parameter of decodeFrameBody, so a decoder must not outlive that call.
    std::vector<pallinor::FileDescriptor>& descriptors_;
    std::span<const DataApart> apart_;
    std::size_t nextApart_ = 0;
    std::size_t position_ = 0;
    std::set<std::uint64_t> used_;
};

std::uint64_t readInteger(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

} // namespace

EncodedFrame encodeFrame(FrameKind kind, std::uint64_t requestId, const Object& dictionary) {
    if (dictionary.type() != ObjectType::dictionary) {
        throw FrameError("XPC message is not a dictionary");
    }
    EncodedFrame frame;
    // Space for the header comes first, so that the offsets noted for shared data already count
    // it. Its contents must wait, as the descriptor count and body length are known only after the
    // walk.
    frame.bytes.resize(frameHeaderSize);
    Encoder encoder(frame);
    encoder.value(dictionary, 1);
    // Shared bytes count as body though they are not in `bytes`: with 39 inline bytes, 24 of them
    // header, and one shared piece of 5000, the body length is 15 + 5000 = 5015.
    const std::size_t bodyLength = frame.bytes.size() - frameHeaderSize + encoder.sharedSize();
    if (bodyLength > maximumFrameBody) {
        throw FrameError("XPC message exceeds the frame limit");
    }
    std::vector<std::uint8_t> header;
    // The fields take 4 + 1 + 3 + 8 + 4 + 4 = 24 bytes, and parseFrameHeader reads them at these
    // same offsets.
    putInteger(header, frameMagic, 4);
    header.push_back(static_cast<std::uint8_t>(kind));
    header.insert(header.end(), 3, 0);
    putInteger(header, requestId, 8);
    putInteger(header, frame.descriptors.size(), 4);
    putInteger(header, bodyLength, 4);
    std::memcpy(frame.bytes.data(), header.data(), frameHeaderSize);
    return frame;
}

std::size_t EncodedFrame::size() const {
    std::size_t total = bytes.size();
    for (const DataApart& piece : shared) {
        total += piece.bytes->size();
    }
    return total;
}

// Fills `vectors` with the frame's bytes from offset `from` on, in wire order, and returns how
// many it used. When there are too few vectors the rest is left out, so the caller goes on with a
// larger `from`. The vectors point into the frame, which must stay unchanged while they are used.
std::size_t EncodedFrame::gather(std::size_t from, std::span<iovec> vectors) const {
    std::size_t filled = 0;
    std::size_t pieceStart = 0; // where the next piece starts in the frame
    const auto add = [&](const std::uint8_t* data, std::size_t length) {
        // Skips empty runs and those wholly before `from`. With 39 inline bytes, then a shared
        // piece of 5000, `from` = 100 passes over the first run and starts 61 bytes into the
        // piece, leaving 4939.
        if (length > 0 && filled < vectors.size() && from < pieceStart + length) {
            const std::size_t skip = from > pieceStart ? from - pieceStart : 0;
            vectors[filled++] = {const_cast<std::uint8_t*>(data + skip), length - skip};
        }
        // Advances for skipped runs too, or later ones would be placed wrongly.
        pieceStart += length;
    };
    std::size_t inlineStart = 0;
    for (const DataApart& piece : shared) {
        add(bytes.data() + inlineStart, piece.offset - inlineStart);
        add(piece.bytes->data(), piece.bytes->size());
        inlineStart = piece.offset;
    }
    add(bytes.data() + inlineStart, bytes.size() - inlineStart);
    return filled;
}

FrameHeader parseFrameHeader(std::span<const std::uint8_t, frameHeaderSize> bytes) {
    const std::span<const std::uint8_t> all(bytes);
    if (readInteger(all.subspan(0, 4)) != frameMagic) {
        throw FrameError("bad frame magic");
    }
    const std::uint8_t kind = bytes[4];
    // The three bytes after the kind must be zero, as encodeFrame writes them.
    if (kind < 1 || kind > 3 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0) {
        throw FrameError("bad frame kind");
    }
    const auto descriptors = readInteger(all.subspan(16, 4));
    const auto length = readInteger(all.subspan(20, 4));
    if (descriptors > maximumFrameDescriptors) {
        throw FrameError("too many descriptors");
    }
    // Only the upper limit is checked here. A length of 0 passes, and decoding the empty body then
    // throws at its first tag.
    if (length > maximumFrameBody) {
        throw FrameError("frame body too long");
    }
    return {static_cast<FrameKind>(kind), readInteger(all.subspan(8, 8)), static_cast<std::uint32_t>(descriptors),
            static_cast<std::uint32_t>(length)};
}

// Takes the descriptors by value: those not moved into the result are destroyed with the vector,
// also when decoding throws.
Object decodeFrameBody(std::span<const std::uint8_t> body, std::vector<pallinor::FileDescriptor> descriptors,
                       std::span<const DataApart> apart) {
    return Decoder(body, descriptors, apart).root();
}

} // namespace ContainerXPC::Transport
