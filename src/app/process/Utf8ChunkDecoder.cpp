/*
 * Decodes a stream chunk by chunk, carrying a cut sequence over in pending_, so chunks must come
 * in stream order.
 */
#include "app/process/Utf8ChunkDecoder.h"

#include "app/base/Utf8.h"

#include <utility>

namespace pallinor {

std::string Utf8ChunkDecoder::decode(std::string_view bytes) {
    std::string joined = std::move(pending_);
    joined.append(bytes);
    return decodeJoined(std::move(joined));
}

std::string Utf8ChunkDecoder::decodeOwned(std::string bytes) {
    if (!pending_.empty()) {
        bytes.insert(0, std::exchange(pending_, std::string()));
    }
    return decodeJoined(std::move(bytes));
}

std::string Utf8ChunkDecoder::finish() {
    return repairUtf8(std::exchange(pending_, std::string()));
}

std::string Utf8ChunkDecoder::decodeJoined(std::string joined) {
    // For the bytes 61 E2 82 this is 2: "a" is returned, and E2 82 waits for the AC that completes
    // the euro sign.
    const std::size_t held = incompleteSequenceSuffixLength(joined);
    pending_.assign(joined, joined.size() - held, held);
    joined.resize(joined.size() - held);
    return repairUtf8(std::move(joined));
}

} // namespace pallinor
