// The bytes a peer sends on a message-layer socket, fed to the connection's frame reader in pieces of a size the
// first byte chooses, with even small data values read apart: it must take the same frames, and refuse at the
// same point, as a reader given the bytes in the largest pieces it takes (which reads none apart); and every
// frame it takes must encode again into a frame that reads back as an equal body.
#include "FuzzInput.h"

#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/FrameReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using namespace ContainerXPC::Transport;

struct Outcome {
    std::vector<ReceivedFrame> frames;
    bool refused = false;
};

Outcome readStream(std::string_view stream, std::size_t piece, std::size_t apartMinimum = FrameReader::readChunk) {
    FrameReader reader(apartMinimum);
    Outcome outcome;
    std::size_t at = 0;
    try {
        for (;;) {
            while (auto frame = reader.next()) {
                outcome.frames.push_back(std::move(*frame));
            }
            if (at == stream.size()) {
                return outcome;
            }
            const std::span<std::uint8_t> room = reader.room();
            const std::size_t count = std::min({room.size(), piece, stream.size() - at});
            std::memcpy(room.data(), stream.data() + at, count);
            reader.received(count);
            at += count;
        }
    } catch (const FrameError&) {
        outcome.refused = true;
    }
    return outcome;
}

std::string contiguous(const EncodedFrame& frame) {
    std::vector<iovec> vectors(frame.shared.size() * 2 + 1);
    std::string bytes;
    const std::size_t count = frame.gather(0, vectors);
    for (std::size_t i = 0; i < count; ++i) {
        bytes.append(static_cast<const char*>(vectors[i].iov_base), vectors[i].iov_len);
    }
    return bytes;
}

bool sameFrame(const ReceivedFrame& left, const ReceivedFrame& right) {
    return left.header.kind == right.header.kind && left.header.requestId == right.header.requestId &&
           left.header.bodyLength == right.header.bodyLength && left.body == right.body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pallinor::fuzz::check;
    const pallinor::fuzz::Input input(data, size);
    const std::string_view stream = input.rest();
    const Outcome pieces = readStream(stream, input.choice(256) + 1, 8);
    const Outcome whole = readStream(stream, stream.size() + 1);
    check(pieces.refused == whole.refused, "refusal depends on how the stream was cut");
    check(pieces.frames.size() == whole.frames.size(), "the frames depend on how the stream was cut");
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
        check(sameFrame(pieces.frames[i], whole.frames[i]), "a frame depends on how the stream was cut");
        const ReceivedFrame& frame = whole.frames[i];
        const std::string again = contiguous(encodeFrame(frame.header.kind, frame.header.requestId, frame.body));
        const Outcome reread = readStream(again, again.size());
        check(!reread.refused && reread.frames.size() == 1, "an encoded frame does not read back");
        check(sameFrame(reread.frames[0], frame), "a frame read back differs");
    }
    return 0;
}
