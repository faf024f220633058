// Frame: the wire form of one message on a stream socket. A 24-byte little-endian header (magic, kind, request
// id, descriptor count, body length) and a body holding one dictionary of tagged values; descriptors travel
// beside the bytes (SCM_RIGHTS) and the body names them by index. A large data value is not copied into an
// encoded frame: the frame shares it with the message (data values never change) and a send gathers the
// pieces. Pure functions, safe from any thread.
// Encoding throws FrameError for what cannot travel (errors, connections, limits); decoding throws it for
// anything malformed, and the connection that read it is then closed.
//   EncodedFrame frame = encodeFrame(FrameKind::request, 7, message);
//   FrameHeader header = parseFrameHeader(bytes);   // then decodeFrameBody(body, descriptors)
#pragma once

#include "ContainerXPC/Transport/XPCObject.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <stdexcept>
#include <sys/uio.h>
#include <vector>

namespace ContainerXPC::Transport {

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FrameKind : std::uint8_t { oneWay = 1, request = 2, reply = 3 };

// The byte before each value of a body. Dictionaries and arrays are followed by a 32-bit count, strings, data
// and endpoints by a 32-bit length, descriptors by a 32-bit index; the others by their 1 or 8 bytes.
enum class ValueTag : std::uint8_t {
    dictionary = 1,
    array,
    string,
    data,
    boolean,
    int64,
    uint64,
    date,
    fileDescriptor,
    endpoint,
};

constexpr std::size_t frameHeaderSize = 24;
constexpr std::uint32_t frameMagic = 0x43505850;     // "PXPC" in the stream
constexpr std::size_t maximumFrameDescriptors = 253; // the kernel's limit for one SCM_RIGHTS message
constexpr std::size_t maximumFrameBody = std::size_t{64} << 20;
constexpr std::size_t maximumNesting = 64;

struct FrameHeader {
    FrameKind kind;
    std::uint64_t requestId;
    std::uint32_t descriptorCount;
    std::uint32_t bodyLength;
};

// The bytes of a large data value kept apart from the rest of a frame, which it stands in just before byte
// `offset` of the rest.
struct DataApart {
    std::size_t offset;
    std::shared_ptr<const Object::Bytes> bytes;
};

struct EncodedFrame {
    std::vector<std::uint8_t> bytes;                   // header and body, but for the shared values
    std::vector<DataApart> shared;                     // in the order they stand
    std::vector<pallinor::FileDescriptor> descriptors; // duplicates, owned until written

    std::size_t size() const;
    // Fills `vectors` with the frame's pieces from byte `from` on (as many as fit); returns how many it filled.
    std::size_t gather(std::size_t from, std::span<iovec> vectors) const;
};

// Data values from this size on are shared by an encoded frame; smaller ones are copied into its bytes.
constexpr std::size_t sharedDataMinimum = 64 * 1024;

EncodedFrame encodeFrame(FrameKind kind, std::uint64_t requestId, const Object& dictionary);
FrameHeader parseFrameHeader(std::span<const std::uint8_t, frameHeaderSize> bytes);
// Takes exactly the header's count of descriptors from the front of `descriptors`; each must be named once.
// `apart` lists the body's data values that were read apart from `body`, in order (offsets into `body`).
Object decodeFrameBody(std::span<const std::uint8_t> body, std::vector<pallinor::FileDescriptor> descriptors,
                       std::span<const DataApart> apart = {});

} // namespace ContainerXPC::Transport
