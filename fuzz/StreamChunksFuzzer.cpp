// The bytes of a process's output, cut into two chunks at a position the input chooses: the UTF-8 text and the
// lines must be the same as for the whole stream in one chunk, and no byte is dropped.
#include "FuzzInput.h"

#include "app/base/Utf8.h"
#include "app/process/LineSplitter.h"
#include "app/process/Utf8ChunkDecoder.h"

#include <string>
#include <vector>

namespace {

std::string decoded(const std::vector<std::string_view>& chunks) {
    pallinor::Utf8ChunkDecoder decoder;
    std::string text;
    for (std::string_view chunk : chunks) {
        text += decoder.decode(chunk);
    }
    return text + decoder.finish();
}

std::vector<std::string> lines(const std::vector<std::string_view>& chunks) {
    pallinor::LineSplitter splitter;
    std::vector<std::string> result;
    for (std::string_view chunk : chunks) {
        for (std::string& line : splitter.push(chunk)) {
            result.push_back(std::move(line));
        }
    }
    if (std::optional<std::string> last = splitter.finish()) {
        result.push_back(std::move(*last));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::string_view stream = input.rest();
    const std::size_t split = stream.empty() ? 0 : input.choice(256) % (stream.size() + 1);
    const std::vector<std::string_view> whole{stream};
    const std::vector<std::string_view> cut{stream.substr(0, split), stream.substr(split)};

    const std::string text = decoded(whole);
    fuzz::check(text == decodeUtf8Lossy(stream), "the decoder differs from the lossy decoding");
    fuzz::check(decoded(cut) == text, "the text depends on where the stream was cut");
    fuzz::check(lines(cut) == lines(whole), "the lines depend on where the stream was cut");
    return 0;
}
