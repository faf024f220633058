/*
 * Feeds encoded frames to a FrameReader in pieces and checks that the same messages come out and
 * that its buffer grows only as bytes arrive. The calls follow a fixed cycle: room gives the span
 * to fill, received says how many bytes were put there, and next hands out a finished frame or
 * nothing. The last test covers the sending side, where large data values are kept apart from the
 * frame's own bytes.
 */
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/FrameReader.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ContainerXPC::Transport {
namespace {

// The frame's bytes in one piece, its shared values gathered in.
std::vector<std::uint8_t> wireBytes(const EncodedFrame& frame) {
    // Leaves space for a stretch of the frame's own bytes before each shared value, the value
    // itself, and one stretch after the last. gather returns how many entries it filled.
    std::vector<iovec> vectors(2 * frame.shared.size() + 1);
    std::vector<std::uint8_t> bytes;
    const std::size_t count = frame.gather(0, vectors);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* start = static_cast<const std::uint8_t*>(vectors[i].iov_base);
        bytes.insert(bytes.end(), start, start + vectors[i].iov_len);
    }
    return bytes;
}

Object::Bytes pattern(std::size_t size, std::uint8_t seed) {
    Object::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The cast wraps at 256: seed 1 gives 1, 8, 15 and so on. As 7 is odd, the values repeat
        // only after 256 bytes, which helps a misplaced piece to show up in the comparison.
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

// Small frames around one with large data values among small ones, nested and side by side.
std::vector<Object> messages() {
    Object first = Object::dictionary();
    first.set("route", Object::string("containerList"));
    Object large = Object::dictionary();
    large.set("a", Object::string("before"));
    large.set("b", Object::data(pattern(300 * 1024, 1)));
    // One value of exactly a read chunk and, in the list below, one a byte longer, to cover both
    // sides of that size. Small values follow the large ones, so the reader must also find its
    // place again after them.
    large.set("c", Object::data(pattern(FrameReader::readChunk, 2)));
    Object list = Object::array();
    list.append(Object::int64(-3));
    list.append(Object::data(pattern(FrameReader::readChunk + 1, 3)));
    list.append(Object::data(pattern(100, 4)));
    large.set("d", list);
    large.set("e", Object::boolean(true));
    Object last = Object::dictionary();
    last.set("n", Object::uint64(7));
    return {first, large, last};
}

struct PieceRow {
    std::string name;
    std::size_t piece;
};

class FrameReaderPiecesTest : public ::testing::TestWithParam<PieceRow> {};

TEST_P(FrameReaderPiecesTest, TakesEveryFrameWhereverTheStreamIsCut) {
    std::vector<std::uint8_t> stream;
    for (const Object& message : messages()) {
        const auto bytes = wireBytes(encodeFrame(FrameKind::oneWay, 0, message));
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    FrameReader reader;
    std::vector<Object> taken;
    for (std::size_t at = 0; at < stream.size();) {
        const std::span<std::uint8_t> room = reader.room();
        // With no room the count would be zero and this loop would never end.
        ASSERT_FALSE(room.empty());
        const std::size_t count = std::min({room.size(), GetParam().piece, stream.size() - at});
        std::memcpy(room.data(), stream.data() + at, count);
        reader.received(count);
        at += count;
        // One piece can complete several frames, so frames are taken until none is left before
        // more bytes are read.
        while (auto frame = reader.next()) {
            taken.push_back(frame->body);
        }
    }
    const std::vector<Object> sent = messages();
    ASSERT_EQ(taken.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(taken[i] == sent[i]) << "frame " << i;
    }
}

using pallinor::test::CaseName;
// One byte at a time cuts the stream at every possible place. The last row offers up to 64 MiB per
// step, leaving the reader's own room to set the size where it is smaller.
INSTANTIATE_TEST_SUITE_P(Table, FrameReaderPiecesTest,
                         ::testing::Values(PieceRow{"one_byte_at_a_time", 1},
                                           PieceRow{"odd_pieces", 4093}, PieceRow{"socket_sized_pieces", 212992},
                                           PieceRow{"all_at_once", std::size_t{64} << 20}),
                         CaseName());

struct AnnouncedRow {
    std::string name;
    Object value; // under one key of the message: a large value announced in the frame's first bytes
};

class FrameReaderGrowthTest : public ::testing::TestWithParam<AnnouncedRow> {};

// A peer that announces a large frame and sends little of it costs what it sent (or a read chunk), not what it
// announced; the room doubles at most as the bytes come, so a large frame still arrives in few reads.
TEST_P(FrameReaderGrowthTest, RoomGrowsWithTheBytesReceivedNotWithTheLengthAnnounced) {
    Object message = Object::dictionary();
    message.set("value", GetParam().value);
    const auto stream = wireBytes(encodeFrame(FrameKind::oneWay, 0, message));
    FrameReader reader;
    std::optional<ReceivedFrame> taken;
    for (std::size_t at = 0; at < stream.size();) {
        const std::span<std::uint8_t> room = reader.room();
        // Before any bytes arrive the room may be one read chunk at most. After that it may not
        // exceed what has been received, so after 4 MiB it is at most 4 MiB, or a read chunk if
        // that is larger.
        ASSERT_LE(room.size(), std::max(FrameReader::readChunk, at)) << "after " << at << " bytes";
        const std::size_t count = std::min({room.size(), std::size_t{64} * 1024, stream.size() - at});
        std::memcpy(room.data(), stream.data() + at, count);
        reader.received(count);
        at += count;
        taken = reader.next();
        // The frame must appear with its last byte and not before.
        EXPECT_EQ(taken.has_value(), at == stream.size());
    }
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->body == message);
}

// Both values are 16 MiB, once as data and once as a string, so the limit is checked for each
// kind.
INSTANTIATE_TEST_SUITE_P(Table, FrameReaderGrowthTest,
                         ::testing::Values(AnnouncedRow{"data_value_read_apart",
                                                        Object::data(pattern(std::size_t{16} << 20, 5))},
                                           AnnouncedRow{"string_read_in_the_buffer",
                                                        Object::string(std::string(std::size_t{16} << 20, 's'))}),
                         CaseName());

TEST(FrameTest, LargeDataValuesAreSharedNotCopiedAndSmallOnesCopied) {
    Object message = Object::dictionary();
    // The two sizes sit on either side of the limit: exactly the minimum is shared, one byte less
    // is copied.
    message.set("large", Object::data(Object::Bytes(sharedDataMinimum, 1)));
    message.set("small", Object::data(Object::Bytes(sharedDataMinimum - 1, 2)));
    const EncodedFrame frame = encodeFrame(FrameKind::oneWay, 0, message);
    ASSERT_EQ(frame.shared.size(), 1u);
    EXPECT_EQ(frame.shared[0].bytes, message.get("large").dataValue());
    EXPECT_EQ(frame.size(), wireBytes(frame).size());
    // size() counts the shared value too, while bytes holds all the rest, the small value
    // included. The difference is therefore exactly the one shared value.
    EXPECT_EQ(frame.size() - frame.bytes.size(), sharedDataMinimum);
}

} // namespace
} // namespace ContainerXPC::Transport
