/*
 * Collects a stream's bytes in one growing buffer and cuts decoded frames from it, diverting large
 * data values inside a body into storage of their own. The caller alternates room() and
 * received(), hands over descriptors as they come, and calls next() until it gives none. next()
 * drives the walk over the body; when takeApart() finds a value still incomplete, filling_ is set,
 * and room() and received() work on that value's storage instead of the buffer until it is whole.
 * Offsets into the body count only the bytes still buffered, so frame sizes leave out what was
 * taken apart.
 */
#include "ContainerXPC/Transport/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace ContainerXPC::Transport {
namespace {

// A room this much larger than a read chunk is a large frame's: it is not kept once that frame is taken.
constexpr std::size_t keptCapacity = 4 * FrameReader::readChunk;

// Each byte is widened before its shift, since a plain int could not hold the higher ones. The
// bytes 05 01 00 00 give 5 + 256 = 261; `width` may be 8 at most.
std::uint64_t littleEndian(const std::uint8_t* bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

} // namespace

FrameReader::FrameReader(std::size_t apartMinimum)
    : apartMinimum_(apartMinimum) {}

// With 1 MiB arrived and 3 MiB to come this gives 1 MiB; with 10 KiB arrived and 100 KiB to come,
// 100 KiB. It is zero only when the rest is zero.
std::size_t FrameReader::growth(std::size_t arrived, std::size_t rest) const {
    return std::min(rest, std::max(readChunk, arrived));
}

std::span<std::uint8_t> FrameReader::room() {
    if (filling_) {
        // Full but not whole: received() drops filling_ once the length is reached, so the rest is
        // above zero here and the room cannot come out empty.
        if (filled_ == filling_->size()) {
            filling_->resize(filled_ + growth(filled_, fillingLength_ - filled_));
        }
        return {filling_->data() + filled_, filling_->size() - filled_};
    }
    if (start_ == end_) {
        start_ = end_ = 0;
        if (capacity_ > keptCapacity) {
            buffer_.reset();
            capacity_ = 0;
        }
    }
    // A chunk is the least even when the frame needs less, so one read can also bring the frames
    // behind it.
    reserve(std::max(readChunk, growth(end_ - start_, frameRest())));
    // While the body is walked, a read stops soon after where a large value may start.
    const std::size_t size = capacity_ - end_;
    return {buffer_.get() + end_, walk_ == Walk::walking ? std::min(size, readChunk) : size};
}

std::size_t FrameReader::frameRest() const {
    const std::size_t buffered = end_ - start_;
    // Without a whole header the length is unknown; zero makes room() fall back to one chunk.
    if (buffered < frameHeaderSize) {
        return 0;
    }
    // The header is checked by next(); here an unchecked length only sizes the room.
    const std::size_t bodyLength = std::min<std::size_t>(littleEndian(buffer_.get() + start_ + 20, 4), maximumFrameBody);
    // A body of 1,000,000 bytes with 300,000 taken apart leaves 700,024 to buffer. The inner
    // minimum keeps the subtraction from wrapping.
    const std::size_t frameSize = frameHeaderSize + bodyLength - std::min(apartLength_, bodyLength);
    return frameSize > buffered ? frameSize - buffered : 0;
}

// Tries the cheapest way first: the free tail, then sliding the buffered bytes to the front, then
// a larger block. The last two move the bytes, so earlier pointers into the buffer no longer hold.
void FrameReader::reserve(std::size_t wanted) {
    const std::size_t buffered = end_ - start_;
    if (capacity_ - end_ >= wanted) {
        return;
    }
    if (capacity_ - buffered >= wanted) {
        std::memmove(buffer_.get(), buffer_.get() + start_, buffered);
    } else {
        const std::size_t capacity = buffered + wanted;
        std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[capacity]);
        if (buffered > 0) {
            std::memcpy(larger.get(), buffer_.get() + start_, buffered);
        }
        buffer_ = std::move(larger);
        capacity_ = capacity;
    }
    start_ = 0;
    end_ = buffered;
}

// Credits whichever target the last room() pointed at, so next(), which may set filling_, must not
// be called between the two.
void FrameReader::received(std::size_t count) {
    if (!filling_) {
        end_ += count;
        return;
    }
    filled_ += count;
    // apart_ still holds the value; dropping this reference only lets next() resume the walk.
    if (filled_ == fillingLength_) {
        filling_.reset();
    }
}

void FrameReader::receivedDescriptor(pallinor::FileDescriptor descriptor) {
    descriptors_.push_back(std::move(descriptor));
}

// Resumable: walked_ and levels_ move only past what was complete, so a return for want of bytes
// leaves the same item for the next call.
void FrameReader::walkBody(const FrameHeader& header) {
    // The walk follows the decoder's grammar only far enough to find where values start; whatever it cannot
    // follow ends the walk, and the decoder refuses it later.
    while (walk_ == Walk::walking && !filling_) {
        // Bytes behind this body may belong to the next frame and must not be walked.
        const std::size_t bodyBuffered = std::min(end_ - start_ - frameHeaderSize, header.bodyLength - apartLength_);
        const std::size_t available = bodyBuffered - walked_;
        const std::uint8_t* at = buffer_.get() + start_ + frameHeaderSize + walked_;
        if (levels_.empty()) {
            if (walked_ > 0) {
                walk_ = Walk::over; // the root dictionary has ended
                return;
            }
            if (available < 5) {
                return;
            }
            if (static_cast<ValueTag>(at[0]) != ValueTag::dictionary) {
                walk_ = Walk::over;
                return;
            }
            levels_.push_back({littleEndian(at + 1, 4), true, false});
            walked_ += 5;
            continue;
        }
        Level& level = levels_.back();
        // The parent needs no step here: its count went down when this container was entered.
        if (level.remaining == 0) {
            levels_.pop_back();
            continue;
        }
        if (level.dictionary && !level.keyRead) {
            if (available < 4 || available - 4 < littleEndian(at, 4)) {
                return;
            }
            walked_ += 4 + littleEndian(at, 4);
            level.keyRead = true;
            continue;
        }
        if (available < 1) {
            return;
        }
        const auto tag = static_cast<ValueTag>(at[0]);
        std::size_t size = 0; // of a value that nests nothing
        switch (tag) {
        case ValueTag::boolean:
            size = 2;
            break;
        case ValueTag::int64:
        case ValueTag::uint64:
        case ValueTag::date:
            size = 9;
            break;
        case ValueTag::fileDescriptor:
            size = 5;
            break;
        case ValueTag::dictionary:
        case ValueTag::array:
        case ValueTag::string:
        case ValueTag::data:
        case ValueTag::endpoint:
            if (available < 5) {
                return;
            }
            // For a dictionary or array this adds a count, not a length; the branch for those two
            // ignores `size`.
            size = 5 + littleEndian(at + 1, 4);
            break;
        default:
            walk_ = Walk::over;
            return;
        }
        if (tag == ValueTag::dictionary || tag == ValueTag::array) {
            if (levels_.size() == maximumNesting) {
                walk_ = Walk::over;
                return;
            }
            // The parent is updated before push_back, which may reallocate levels_ and leave
            // `level` dangling.
            --level.remaining;
            level.keyRead = false;
            levels_.push_back({littleEndian(at + 1, 4), tag == ValueTag::dictionary, false});
            walked_ += 5;
            continue;
        }
        // Comes before the check for a whole value, because a large one is taken apart as soon as
        // its tag and length are here.
        if (tag == ValueTag::data && size - 5 >= apartMinimum_) {
            if (!takeApart(header, walked_ + 5, size - 5)) {
                walk_ = Walk::over;
                return;
            }
            --level.remaining;
            level.keyRead = false;
            walked_ += 5;
            continue;
        }
        if (available < size) {
            return;
        }
        --level.remaining;
        level.keyRead = false;
        walked_ += size;
    }
}

bool FrameReader::takeApart(const FrameHeader& header, std::size_t offset, std::size_t length) {
    // Offsets after the values already apart are short of theirs: the value must end within the body.
    if (offset + apartLength_ + length > header.bodyLength) {
        return false;
    }
    const std::size_t at = start_ + frameHeaderSize + offset;
    const std::size_t arrived = std::min(length, end_ - at);
    // Sized by what has arrived: the rest of it is room that grows as its bytes come.
    auto storage = std::make_shared<Object::Bytes>(arrived + growth(arrived, length - arrived));
    std::memcpy(storage->data(), buffer_.get() + at, arrived);
    // Closes the gap with whatever follows the value; if the value is incomplete, nothing follows
    // and no byte moves.
    std::memmove(buffer_.get() + at, buffer_.get() + at + arrived, end_ - at - arrived);
    end_ -= arrived;
    apart_.push_back({offset, storage});
    // The full length counts at once, even bytes still to come, so frame sizes are right from here
    // on.
    apartLength_ += length;
    if (arrived < length) {
        filling_ = std::move(storage);
        filled_ = arrived;
        fillingLength_ = length;
    }
    return true;
}

std::optional<ReceivedFrame> FrameReader::next() {
    if (filling_ || end_ - start_ < frameHeaderSize) {
        return std::nullopt;
    }
    // Stays valid through walkBody(), which shifts bytes behind the header but never reallocates
    // the buffer.
    const std::uint8_t* start = buffer_.get() + start_;
    const FrameHeader header = parseFrameHeader(std::span<const std::uint8_t, frameHeaderSize>(start, frameHeaderSize));
    if (walk_ == Walk::notYet) {
        walk_ = header.bodyLength >= apartMinimum_ ? Walk::walking : Walk::over;
    }
    walkBody(header);
    // Computed after the walk, which may have raised apartLength_.
    const std::size_t frameSize = frameHeaderSize + header.bodyLength - apartLength_;
    if (filling_ || end_ - start_ < frameSize) {
        return std::nullopt;
    }
    // The last frame buffered must take all the descriptors that came: they arrive with a frame's first byte.
    const bool lastBuffered = end_ - start_ == frameSize;
    if (header.descriptorCount > descriptors_.size() ||
        (lastBuffered && header.descriptorCount != descriptors_.size())) {
        throw FrameError("frame and its descriptors do not match");
    }
    std::vector<pallinor::FileDescriptor> descriptors(
        std::make_move_iterator(descriptors_.begin()),
        std::make_move_iterator(descriptors_.begin() + header.descriptorCount));
    descriptors_.erase(descriptors_.begin(), descriptors_.begin() + header.descriptorCount);
    Object body =
        decodeFrameBody({start + frameHeaderSize, header.bodyLength - apartLength_}, std::move(descriptors), apart_);
    // Released only after decoding, which reads the body straight from the buffer.
    start_ += frameSize;
    walk_ = Walk::notYet;
    walked_ = 0;
    levels_.clear();
    apart_.clear();
    apartLength_ = 0;
    ++framesTaken_;
    return ReceivedFrame{header, std::move(body)};
}

} // namespace ContainerXPC::Transport
