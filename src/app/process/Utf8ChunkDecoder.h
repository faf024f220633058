// Utf8ChunkDecoder: turns the byte chunks of a stream into valid UTF-8 text chunks. A sequence cut by a
// chunk's end waits for the next chunk instead of becoming U+FFFD; ill-formed bytes become U+FFFD as
// decodeUtf8Lossy does. One decoder per stream; not thread-safe.
//   Utf8ChunkDecoder decoder;
//   sink.yield(decoder.decode(bytes));   ...   sink.yield(decoder.finish());
//   sink.yield(decoder.decodeOwned(std::move(buffer)));   // a buffer of whole characters comes back as is
#pragma once

#include <string>
#include <string_view>

namespace pallinor {

class Utf8ChunkDecoder {
public:
    std::string decode(std::string_view bytes);
    // Takes over the bytes' storage: with nothing held back from the last chunk and no bad byte, the text is
    // that string, not a copy.
    std::string decodeOwned(std::string bytes);
    // What is still held back, repaired; call once at the end of the stream.
    std::string finish();

private:
    // Holds back the cut sequence at the end of what was joined, repairs the rest.
    std::string decodeJoined(std::string joined);

    std::string pending_;
};

} // namespace pallinor
