// FrameReader: cuts the byte stream a peer sends into frames and decodes them. The bytes are read straight into
// the room it gives, and in a large frame each large data value is read into storage of its own, which the
// decoded value then keeps: its bytes are not copied again. Room grows with the bytes that have arrived (at most
// doubling what is there), never with the length a header announces, so a peer that announces 64 MiB and sends
// 45 bytes costs a read chunk, not 64 MiB. Descriptors that arrived beside the bytes are handed
// to it in order. Not thread-safe: one reader per socket, used by whoever reads that socket. next() throws
// FrameError for a malformed frame, after which the stream cannot go on.
//   const std::span<std::uint8_t> room = reader.room();
//   reader.received(::read(fd, room.data(), room.size()));
//   while (auto frame = reader.next()) ...
#pragma once

#include "ContainerXPC/Transport/Frame.h"

#include <memory>
#include <optional>

namespace ContainerXPC::Transport {

struct ReceivedFrame {
    FrameHeader header;
    Object body;
};

class FrameReader {
public:
    static constexpr std::size_t readChunk = 256 * 1024;

    // Data values of at least `apartMinimum` bytes, in a body at least that long, are read apart.
    explicit FrameReader(std::size_t apartMinimum = readChunk);

    // Where the next read goes: never empty.
    std::span<std::uint8_t> room();
    // `count` bytes were read into the last room.
    void received(std::size_t count);
    void receivedDescriptor(pallinor::FileDescriptor descriptor);
    // The next complete frame; none while the next one is still incomplete.
    std::optional<ReceivedFrame> next();
    // Whether part of a frame has arrived and waits for its rest.
    bool partial() const { return filling_ || end_ > start_; }
    // How many frames next() has given so far.
    std::uint64_t framesTaken() const { return framesTaken_; }

private:
    // How far the body of the frame being read has been walked to find its large data values.
    enum class Walk { notYet, walking, over };
    struct Level {
        std::uint64_t remaining; // values still to come
        bool dictionary;
        bool keyRead; // a dictionary's next value is the one after this key
    };

    // The bytes of the frame being read that are still to come, by its header's length.
    std::size_t frameRest() const;
    // How much room the next read gets: a chunk, or what is buffered again, but never more than the frame's rest.
    std::size_t growth(std::size_t arrived, std::size_t rest) const;
    // Makes room for at least `wanted` bytes after the buffered ones.
    void reserve(std::size_t wanted);
    // Walks the buffered part of the body on from where it stopped, taking its large data values apart.
    void walkBody(const FrameHeader& header);
    // Moves the data value whose bytes start at `offset` of the body (as buffered) into storage of its own.
    bool takeApart(const FrameHeader& header, std::size_t offset, std::size_t length);

    const std::size_t apartMinimum_;
    // Uninitialized, since every byte is read into before it is looked at.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0; // the first byte not yet taken by a frame
    std::size_t end_ = 0;   // one past the last byte received
    std::vector<pallinor::FileDescriptor> descriptors_;

    // The frame being read.
    Walk walk_ = Walk::notYet;
    std::size_t walked_ = 0; // bytes of the buffered body walked so far
    std::vector<Level> levels_;
    std::vector<DataApart> apart_;
    std::size_t apartLength_ = 0;            // the bytes of all of apart_, read or still to come
    std::shared_ptr<Object::Bytes> filling_; // the last of apart_ while its bytes are still coming
    std::size_t filled_ = 0;
    std::size_t fillingLength_ = 0; // the length it will have; it grows towards it as its bytes come
    std::uint64_t framesTaken_ = 0;
};

} // namespace ContainerXPC::Transport
