// Frame: the wire form of one message on a stream socket. A 24-byte little-endian header (magic, kind, request
// id, descriptor count, body length) and a body holding one dictionary of tagged values; descriptors travel
// beside the bytes (SCM_RIGHTS) and the body names them by index. Pure functions, safe from any thread.
// Encoding throws FrameError for what cannot travel (errors, connections, limits); decoding throws it for
// anything malformed, and the connection that read it is then closed.
//   EncodedFrame frame = encodeFrame(FrameKind::request, 7, message);
//   FrameHeader header = parseFrameHeader(bytes);   // then decodeFrameBody(body, descriptors)
#pragma once

#include "ContainerXPC/Transport/XPCObject.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <stdexcept>
#include <vector>

namespace ContainerXPC::Transport {

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FrameKind : std::uint8_t { oneWay = 1, request = 2, reply = 3 };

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

struct EncodedFrame {
    std::vector<std::uint8_t> bytes;                   // header and body
    std::vector<pallinor::FileDescriptor> descriptors; // duplicates, owned until written
};

EncodedFrame encodeFrame(FrameKind kind, std::uint64_t requestId, const Object& dictionary);
FrameHeader parseFrameHeader(std::span<const std::uint8_t, frameHeaderSize> bytes);
// Takes exactly the header's count of descriptors from the front of `descriptors`; each must be named once.
Object decodeFrameBody(std::span<const std::uint8_t> body, std::vector<pallinor::FileDescriptor> descriptors);

} // namespace ContainerXPC::Transport
