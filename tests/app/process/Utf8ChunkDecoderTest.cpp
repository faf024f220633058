#include "app/process/Utf8ChunkDecoder.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

TEST(Utf8ChunkDecoderTest, SequenceCutByAChunkWaitsForTheNextChunk) {
    Utf8ChunkDecoder decoder;
    EXPECT_EQ(decoder.decode("price \xE2"), "price ");
    EXPECT_EQ(decoder.decode("\x82"), "");
    EXPECT_EQ(decoder.decode("\xAC!"), "\xE2\x82\xAC!");
    EXPECT_EQ(decoder.finish(), "");
}

TEST(Utf8ChunkDecoderTest, IllFormedBytesAndACutSequenceAtTheEndAreReplaced) {
    Utf8ChunkDecoder decoder;
    EXPECT_EQ(decoder.decode("f\xFFo\xF0\x9F"), "f\xEF\xBF\xBDo");
    EXPECT_EQ(decoder.finish(), "\xEF\xBF\xBD");
}

} // namespace
} // namespace pallinor
