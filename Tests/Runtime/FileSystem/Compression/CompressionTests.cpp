/*
 * Tests the codec factories, the LZ4 codec and the LZMA decoder, both in one call and as a stream.
 * Inputs come from SampleBytes and are packed by the engine's LZ4 compressor or, for LZMA, by
 * EncodeLzma, then decoded and compared with the original. Size arguments work in both directions:
 * the caller passes the bytes available and reads back the bytes used or written, so the tests set
 * them again before a new decode. Stream states are created, reset by a second CreateStreamState
 * on the same pointer, and destroyed once at the end.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/Compression/Lz4Codec.h"
#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Compression/CodecTestData.h"

using namespace CodecTestData;

namespace
{
// One codec id in one direction, with the expected outcome. When made is false no codec exists to
// ask, so reportedType is not looked at.
struct FactoryCase
{
    int id;
    bool compressor; // else decompressor
    bool made;
    const char* message; // logged error, or null for silence
    int reportedType;
};

class CodecFactoryTest : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P(CodecFactoryTest, ChoosesCodecOrReportsUnsupportedId)
{
    const FactoryCase& c = GetParam();
    LogCapture log;
    if (c.compressor)
    {
        ICompressor* codec = CreateCompressor(c.id, MemoryLabel::File);
        EXPECT_EQ(codec != nullptr, c.made);
        if (codec != nullptr)
        {
            EXPECT_EQ(codec->GetCompressionType(), c.reportedType);
        }
        // Also reached with null for the refused ids, so destroying a codec that was never made
        // has to work.
        DestroyCompressor(codec, MemoryLabel::File);
    }
    else
    {
        IDecompressor* codec = CreateDecompressor(c.id, MemoryLabel::File);
        EXPECT_EQ(codec != nullptr, c.made);
        if (codec != nullptr)
        {
            EXPECT_EQ(codec->GetCompressionType(), c.reportedType);
        }
        DestroyDecompressor(codec, MemoryLabel::File);
    }
    if (c.message != nullptr)
    {
        // Exactly one error: a refusal logged twice fails the test as much as a silent one.
        EXPECT_EQ(log.CountContaining(c.message, kLogTypeError), 1u);
    }
    else
    {
        EXPECT_EQ(log.Count(), 0u);
    }
}

// Id 0 yields no codec but logs nothing in either direction, unlike the other refused ids. Id 3
// cannot be compressed but can be decompressed, by a codec that reports type 2, so the reported
// type need not equal the requested id.
INSTANTIATE_TEST_SUITE_P(
    Ids, CodecFactoryTest,
    ::testing::Values(FactoryCase{0, true, false, nullptr, 0},
                      FactoryCase{1, true, false, "Compressing this format (1) is not supported on this platform.", 0},
                      FactoryCase{2, true, true, nullptr, 2},
                      FactoryCase{3, true, false, "Compressing this format (3) is not supported on this platform.", 0},
                      FactoryCase{0, false, false, nullptr, 0}, FactoryCase{1, false, true, nullptr, 1},
                      FactoryCase{2, false, true, nullptr, 2}, FactoryCase{3, false, true, nullptr, 2},
                      FactoryCase{4, false, false, "Decompressing this format (4) is not supported on this platform.", 0},
                      FactoryCase{7, false, false, "Decompressing this format (7) is not supported on this platform.", 0},
                      FactoryCase{-1, false, false, "Decompressing this format (-1) is not supported on this platform.", 0}));

TEST(Lz4Compressor, MaxCompressedSizeFollowsTheBoundAndRefusesOutOfRange)
{
    const Lz4Compressor codec;
    // The bound is n + n / 255 + 16 in integer arithmetic: 0 gives 16, 255 gives 255 + 1 + 16 =
    // 272, and 0x7E000000 (2113929216) gives 2113929216 + 8289918 + 16 = 2122219150, which still
    // fits an int.
    EXPECT_EQ(codec.GetMaxCompressedSize(0), 16);
    EXPECT_EQ(codec.GetMaxCompressedSize(255), 272);
    EXPECT_EQ(codec.GetMaxCompressedSize(0x7E000000), 2122219150);
    // 0x7E000000 is the largest input LZ4 accepts; one byte more, or a negative size, gives 0
    // instead of a bound.
    EXPECT_EQ(codec.GetMaxCompressedSize(0x7E000001), 0);
    EXPECT_EQ(codec.GetMaxCompressedSize(-1), 0);
}

TEST(Lz4Compressor, RefusesOversizedInputAndTooSmallOutput)
{
    const Lz4Compressor codec;
    const std::vector<uint8_t> input = SampleBytes(4096);
    std::vector<uint8_t> output(8192);
    size_t size = output.size();
    // The claimed input size is above LZ4's limit and far above the 4096 bytes present. The
    // refusal must leave the size argument as it was.
    EXPECT_FALSE(codec.Compress(input.data(), 0x7FFFFFFF, output.data(), &size, 1));
    EXPECT_EQ(size, output.size());

    size = 8; // far below what the data needs
    EXPECT_FALSE(codec.Compress(input.data(), input.size(), output.data(), &size, 1));
}

TEST(Lz4Codec, RoundTripNeedsExactCapacity)
{
    const Lz4Compressor compressor;
    const Lz4Decompressor decompressor;
    const std::vector<uint8_t> input = SampleBytes(10000);
    // A buffer of the full bound means compression cannot fail for lack of room.
    std::vector<uint8_t> packed(static_cast<size_t>(compressor.GetMaxCompressedSize(static_cast<int>(input.size()))));
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor.Compress(input.data(), input.size(), packed.data(), &packedSize, 1));
    // Six of seven sample bytes come from a repeating text, so the data has to shrink.
    ASSERT_LT(packedSize, input.size());

    std::vector<uint8_t> output(input.size());
    size_t srcSize = packedSize;
    size_t dstSize = output.size();
    ASSERT_TRUE(decompressor.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    EXPECT_EQ(srcSize, packedSize);
    EXPECT_EQ(dstSize, input.size());
    EXPECT_EQ(output, input);

    // One byte short: the decoder's negative count comes back.
    srcSize = packedSize;
    dstSize = output.size() - 1;
    EXPECT_FALSE(decompressor.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    // The size is unsigned, so the negative count only shows after the cast to a signed type.
    EXPECT_LT(static_cast<int64_t>(dstSize), 0);

    // Truncated input fails without writing past the output.
    srcSize = packedSize / 2;
    dstSize = output.size();
    EXPECT_FALSE(decompressor.Decompress(packed.data(), &srcSize, output.data(), &dstSize));

    // The size claims far more than the buffer holds; the call has to fail even though valid data
    // stands at the front.
    srcSize = 0x7FFFFFFF;
    dstSize = output.size();
    EXPECT_FALSE(decompressor.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
}

TEST(Lz4Codec, StreamingIsNotOffered)
{
    const Lz4Compressor compressor;
    const Lz4Decompressor decompressor;
    void* state = nullptr;
    EXPECT_FALSE(compressor.CreateStreamState(&state, 1));
    EXPECT_FALSE(decompressor.CreateStreamState(&state));
    // A refused creation leaves the caller's pointer alone, so there is nothing to free.
    EXPECT_EQ(state, nullptr);
    size_t in = 0;
    size_t out = 0;
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, nullptr, &in, nullptr, &out, true));
    decompressor.DestroyStreamState(nullptr);
    compressor.DestroyStreamState(nullptr);
}

TEST(LzmaDecompressor, OneShotDecodesAndReportsConsumedBytes)
{
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(50000);
    const std::vector<uint8_t> packed = EncodeLzma(input);
    // EncodeLzma returns an empty vector when the encoder fails; this stops the test before it
    // decodes nothing.
    ASSERT_FALSE(packed.empty());

    std::vector<uint8_t> output(input.size());
    size_t srcSize = packed.size();
    size_t dstSize = output.size();
    ASSERT_TRUE(codec.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    EXPECT_EQ(dstSize, input.size());
    // The stream has no end mark, so decoding stops once the output is full and may leave trailing
    // input unread. The count includes the 5 properties bytes, hence more than 5.
    EXPECT_LE(srcSize, packed.size());
    EXPECT_GT(srcSize, 5u);
    EXPECT_EQ(output, input);

    // A capacity below the data: success with exactly the capacity.
    srcSize = packed.size();
    dstSize = 1000;
    ASSERT_TRUE(codec.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    EXPECT_EQ(dstSize, 1000u);
    EXPECT_EQ(0, std::memcmp(output.data(), input.data(), 1000));
}

TEST(LzmaDecompressor, OneShotFailuresKeepTheSizes)
{
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(20000);
    const std::vector<uint8_t> packed = EncodeLzma(input);
    std::vector<uint8_t> output(input.size());

    // Four bytes cannot hold the 5 properties bytes, so decoding cannot even begin.
    size_t srcSize = 4;
    size_t dstSize = output.size();
    EXPECT_FALSE(codec.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    EXPECT_EQ(srcSize, 4u);

    // Input that ends before the output is full.
    srcSize = packed.size() / 2;
    dstSize = output.size();
    EXPECT_FALSE(codec.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    // Both sizes come back as passed in, not as the partial progress made before the input ran
    // out.
    EXPECT_EQ(srcSize, packed.size() / 2);
    EXPECT_EQ(dstSize, output.size());

    // Properties the decoder refuses (lc/lp/pb byte out of range).
    std::vector<uint8_t> bad = packed;
    // The byte packs three parameters as (pb * 5 + lp) * 9 + lc, so valid values stay below 9 * 5
    // * 5 = 225; 255 is outside.
    bad[0] = 0xFF;
    srcSize = bad.size();
    dstSize = output.size();
    EXPECT_FALSE(codec.Decompress(bad.data(), &srcSize, output.data(), &dstSize));
}

TEST(LzmaDecompressor, EndMarkerStopsBeforeTheCapacity)
{
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(3000);
    const std::vector<uint8_t> packed = EncodeLzma(input, true);
    std::vector<uint8_t> output(input.size() + 500);
    size_t srcSize = packed.size();
    size_t dstSize = output.size();
    ASSERT_TRUE(codec.Decompress(packed.data(), &srcSize, output.data(), &dstSize));
    // The capacity is 3500 but the data ends at 3000: the end mark finishes the stream, and the
    // mark itself counts as consumed input.
    EXPECT_EQ(dstSize, input.size());
    EXPECT_EQ(srcSize, packed.size());
}

// Decodes the whole stream in pieces: first piece of firstSize bytes, then pieceSize at a time.
std::vector<uint8_t> DecodeInPieces(const LzmaDecompressor& codec, void* state, const std::vector<uint8_t>& packed, size_t outputSize,
                                    size_t firstSize, size_t pieceSize, size_t outPiece)
{
    std::vector<uint8_t> output(outputSize);
    size_t consumedTotal = 0;
    size_t producedTotal = 0;
    size_t offered = firstSize;
    // A call may succeed without consuming or producing anything; the guard turns an endless loop
    // into a short result that fails the caller's comparison.
    int guard = 0;
    while (producedTotal < outputSize && ++guard < 10000000)
    {
        // Becomes 0 once the input is used up; the loop still goes on, because the decoder may
        // hold output that did not fit the earlier pieces.
        const size_t available = std::min(offered, packed.size() - consumedTotal);
        size_t in = available;
        size_t out = std::min(outPiece, outputSize - producedTotal);
        // True only when this call offers the last input byte and has room for the last output
        // byte. With 5000 bytes of output in pieces of 999, it stays false until the final piece.
        const bool finish = consumedTotal + available == packed.size() && producedTotal + out == outputSize;
        if (!codec.DecompressStream(state, packed.data() + consumedTotal, &in, output.data() + producedTotal, &out, finish))
            return {};
        // Advances by what the decoder took, not by what was offered, so unread input is offered
        // again.
        consumedTotal += in;
        producedTotal += out;
        // The first piece is sized separately because it must contain the whole 5-byte header;
        // later pieces may be a single byte.
        offered = pieceSize;
    }
    output.resize(producedTotal);
    return output;
}

TEST(LzmaDecompressor, StreamInPiecesMatchesOneCall)
{
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(70000, 3);
    const std::vector<uint8_t> packed = EncodeLzma(input);

    void* state = nullptr;
    ASSERT_TRUE(codec.CreateStreamState(&state));
    // All input and the full output size are offered at once, so the first call already has the
    // finish flag set.
    EXPECT_EQ(DecodeInPieces(codec, state, packed, input.size(), packed.size(), packed.size(), input.size()), input);

    // Reset for the next stream: byte by byte after a 5-byte first call, small output pieces.
    ASSERT_TRUE(codec.CreateStreamState(&state));
    EXPECT_EQ(DecodeInPieces(codec, state, packed, input.size(), 5, 1, 777), input);
    codec.DestroyStreamState(state);
}

TEST(LzmaDecompressor, StreamNeedsTheWholeHeaderFirst)
{
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(4000);
    const std::vector<uint8_t> packed = EncodeLzma(input);
    std::vector<uint8_t> output(input.size());

    size_t in = 4;
    size_t out = output.size();
    // No state has been created yet, so this call has to fail on the null state as well as on the
    // short header.
    EXPECT_FALSE(codec.DecompressStream(nullptr, packed.data(), &in, output.data(), &out, false));

    void* state = nullptr;
    ASSERT_TRUE(codec.CreateStreamState(&state));
    // With a valid state, the 4-byte header alone is the reason to refuse.
    EXPECT_FALSE(codec.DecompressStream(state, packed.data(), &in, output.data(), &out, false));

    // Once a stream has started, 4 more bytes are plain input; after a reset they are again a
    // header too short to start with.
    in = 100;
    out = 10;
    // 100 bytes cover the header and some data, and the 10-byte output stops the decoder long
    // before the 4000 bytes are done, leaving the stream open for the next call.
    ASSERT_TRUE(codec.DecompressStream(state, packed.data(), &in, output.data(), &out, false));
    in = 4;
    out = 10;
    EXPECT_TRUE(codec.DecompressStream(state, packed.data() + 100, &in, output.data(), &out, false));
    ASSERT_TRUE(codec.CreateStreamState(&state));
    in = 4;
    out = 10;
    EXPECT_FALSE(codec.DecompressStream(state, packed.data(), &in, output.data(), &out, false));
    codec.DestroyStreamState(state);
    codec.DestroyStreamState(nullptr);
}

TEST(LzmaDecompressor, StreamCapsAHugeDictionaryRequest)
{
    // A header asking for a 4 GiB dictionary decodes a small stream with a capped dictionary.
    const LzmaDecompressor codec;
    const std::vector<uint8_t> input = SampleBytes(5000);
    std::vector<uint8_t> packed = EncodeLzma(input);
    // Bytes 1 to 4 of the header hold the dictionary size, lowest byte first; byte 0 with the
    // other parameters stays valid.
    packed[1] = packed[2] = packed[3] = packed[4] = 0xFF;
    void* state = nullptr;
    ASSERT_TRUE(codec.CreateStreamState(&state));
    EXPECT_EQ(DecodeInPieces(codec, state, packed, input.size(), packed.size(), packed.size(), input.size()), input);

    // Limited to the stream's size, the same stream still decodes.
    LimitLzmaDictionary(packed.data(), input.size());
    // Reassembles the little-endian size: 5000 is 0x1388, stored as 0x88, 0x13, 0, 0, that is 136
    // + 19 * 256. The limit is written into the header itself.
    EXPECT_EQ(packed[1] | packed[2] << 8 | packed[3] << 16 | packed[4] << 24, 5000);
    ASSERT_TRUE(codec.CreateStreamState(&state));
    EXPECT_EQ(DecodeInPieces(codec, state, packed, input.size(), packed.size(), 100, 999), input);
    codec.DestroyStreamState(state);

    // Never raised, and never below the decoder's minimum.
    std::vector<uint8_t> small = EncodeLzma(input, false, 1u << 12);
    LimitLzmaDictionary(small.data(), 10);
    // The limit of 10 is below the minimum of 4096, so the header keeps 4096; the later limit of
    // 1048576 is above it and changes nothing either.
    EXPECT_EQ(small[1] | small[2] << 8 | small[3] << 16 | small[4] << 24, 4096);
    LimitLzmaDictionary(small.data(), 1u << 20);
    EXPECT_EQ(small[1] | small[2] << 8 | small[3] << 16 | small[4] << 24, 4096);
}
} // namespace
