/*
 * Feeds byte chunks to Utf8ChunkDecoder and checks that cut sequences are held back until
 * completed, or replaced by finish().
 */
#include "app/process/Utf8ChunkDecoder.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

TEST(Utf8ChunkDecoderTest, SequenceCutByAChunkWaitsForTheNextChunk) {
    Utf8ChunkDecoder decoder;
    EXPECT_EQ(decoder.decode("price \xE2"), "price ");
    // E2 82 AC is one character, so nothing can come out before its third byte.
    EXPECT_EQ(decoder.decode("\x82"), "");
    EXPECT_EQ(decoder.decode("\xAC!"), "\xE2\x82\xAC!");
    EXPECT_EQ(decoder.finish(), "");
}

TEST(Utf8ChunkDecoderTest, IllFormedBytesAndACutSequenceAtTheEndAreReplaced) {
    Utf8ChunkDecoder decoder;
    // FF is never valid UTF-8 and turns into U+FFFD at once; F0 9F may still be completed, so it
    // waits for finish().
    EXPECT_EQ(decoder.decode("f\xFFo\xF0\x9F"), "f\xEF\xBF\xBDo");
    EXPECT_EQ(decoder.finish(), "\xEF\xBF\xBD");
}

TEST(Utf8ChunkDecoderTest, AnOwnedChunkOfWholeCharactersKeepsItsStorage) {
    Utf8ChunkDecoder decoder;
    std::string whole(4096, 'a');
    const char* storage = whole.data();
    const std::string text = decoder.decodeOwned(std::move(whole));
    EXPECT_EQ(text.data(), storage) << "copied";
    EXPECT_EQ(text, std::string(4096, 'a'));
    // Owned chunks hold back and repair as borrowed ones do, and the two mix.
    EXPECT_EQ(decoder.decodeOwned("caf\xC3"), "caf");
    EXPECT_EQ(decoder.decode("\xA9\xE2"), "\xC3\xA9");
    EXPECT_EQ(decoder.decodeOwned("\x82\xAC x\xFF"), "\xE2\x82\xAC x\xEF\xBF\xBD");
    EXPECT_EQ(decoder.finish(), "");
}

} // namespace
} // namespace pallinor
