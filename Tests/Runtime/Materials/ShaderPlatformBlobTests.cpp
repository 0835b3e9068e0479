/*
 * Covers the compressed per-platform program chunks of a shader: picking a chunk for a renderer,
 * unpacking one chunk from the shared blob, and the whole path through serialization.
 * CompressPlatformChunks fills parallel arrays, so one index selects a platform with its offset
 * and both lengths, and these belong together in a call to DecompressPlatformBlob. The last two
 * tests write a shader built from chunks with WriteObjectToBuffer, read the bytes into a second
 * shader and look at the program blob it ends up with.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Tests/Common/LogCapture.h"

namespace
{
dynamic_array<uint32_t> Platforms(std::initializer_list<uint32_t> values)
{
    dynamic_array<uint32_t> platforms(MemoryLabel::Test);
    for (uint32_t value : values)
        platforms.push_back(value);
    return platforms;
}

PlatformProgramChunk Chunk(uint32_t platform, const char* text)
{
    PlatformProgramChunk chunk;
    chunk.platform = platform;
    // strlen leaves out the terminating zero, so Text later gives back exactly the literal.
    chunk.programBlob.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + std::strlen(text));
    return chunk;
}

std::string Text(const dynamic_array<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The destructor also runs when a failed ASSERT returns early from a test, so the shader is
// destroyed and freed on that path too.
struct ShaderScope
{
    Shader* shader = NewObject<Shader>();
    ~ShaderScope() { DestroyAndFreeObject(shader); }
};
} // namespace

TEST(ShaderPlatformBlob, ChunkIndexFollowsTheRenderer)
{
    struct Case
    {
        int renderer;
        std::initializer_list<uint32_t> platforms;
        uint32_t index;
        const char* message;
    };
    // A miss returns 0, just like a hit in first place, so the logged message is what tells them
    // apart. Renderer 16 looks for platform 14: that is index 2 in {5, 9, 14}, but 0 with a
    // message in {5, 9}.
    const Case cases[] = {
        {11, {5, 9}, 1, nullptr},        // OpenGL ES 3 listed second
        {8, {5, 9}, 0, nullptr},         // OpenGL ES 2
        {16, {5, 9, 14}, 2, nullptr},    // Metal
        {17, {15}, 0, nullptr},          // desktop core
        {4, {5, 9}, 0, nullptr},         // the null renderer never searches
        {16, {5, 9}, 0, "Desired shader compiler platform 14 is not available in shader blob"},
        {11, {}, 0, "Desired shader compiler platform 9 is not available in shader blob"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(GetBlobPlatformIndex(Platforms(c.platforms), c.renderer), c.index) << c.renderer;
        if (c.message != nullptr)
            EXPECT_EQ(log.CountContaining(c.message), 1u) << c.renderer;
        else
            EXPECT_EQ(log.Count(), 0u) << c.renderer;
    }
}

TEST(ShaderPlatformBlob, DecompressionSkipsRefusesAndEmptiesAsItShould)
{
    const PlatformProgramChunk chunks[] = {Chunk(9, "first chunk of programs"), Chunk(5, "second")};
    dynamic_array<uint32_t> platforms(MemoryLabel::Test), offsets(MemoryLabel::Test), compressed(MemoryLabel::Test),
        decompressed(MemoryLabel::Test);
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    ASSERT_TRUE(CompressPlatformChunks(chunks, 2, platforms, offsets, compressed, decompressed, blob));
    IDecompressor* lz4 = CreateDecompressor(kCompressionLz4Alt, MemoryLabel::TempAlloc);
    ASSERT_NE(lz4, nullptr);

    dynamic_array<uint8_t> out(MemoryLabel::Test);
    // The order is decompressed length, compressed length, offset, the reverse of how
    // CompressPlatformChunks returns them. All are uint32_t, so swapped arguments would still
    // compile.
    EXPECT_EQ(DecompressPlatformBlob(lz4, blob, out, decompressed[1], compressed[1], offsets[1]), kPlatformBlobDecompressed);
    EXPECT_EQ(Text(out), "second");

    // Zero lengths and chunks outside the blob leave the destination as it was.
    EXPECT_EQ(DecompressPlatformBlob(lz4, blob, out, 0, compressed[0], offsets[0]), kPlatformBlobSkipped);
    EXPECT_EQ(DecompressPlatformBlob(lz4, blob, out, decompressed[0], 0, offsets[0]), kPlatformBlobSkipped);
    EXPECT_EQ(DecompressPlatformBlob(lz4, blob, out, decompressed[0], compressed[0], static_cast<uint32_t>(blob.size())),
              kPlatformBlobSkipped);
    // Chunk 1 is the last in the blob, so a single extra byte of compressed length reaches past
    // the end.
    EXPECT_EQ(DecompressPlatformBlob(lz4, blob, out, decompressed[1], compressed[1] + 1, offsets[1]), kPlatformBlobSkipped);
    EXPECT_EQ(Text(out), "second");

    // A stated size the block cannot produce, a size LZ4 cannot reach and damaged data: nothing is
    // left that could pass for programs.
    struct Failure
    {
        const char* what;
        uint32_t decompressedLength;
        bool damage;
    };
    // "first chunk of programs" is 23 bytes long, so the first case states 24 and the block runs
    // out one byte early.
    const Failure failures[] = {{"longer than stated", decompressed[0] + 1, false},
                                {"beyond any expansion", 0x7FFFFFF0, false},
                                {"damaged block", decompressed[0], true}};
    for (const Failure& failure : failures)
    {
        dynamic_array<uint8_t> source(blob);
        if (failure.damage)
            std::memset(source.data() + offsets[0], 0xFF, compressed[0]);
        dynamic_array<uint8_t> destination(MemoryLabel::Test);
        // The seeded byte gives the emptiness check below its meaning: a failed call must clear
        // the destination, whereas a skipped one keeps it.
        destination.push_back(1);
        EXPECT_EQ(DecompressPlatformBlob(lz4, source, destination, failure.decompressedLength, compressed[0], offsets[0]),
                  kPlatformBlobFailed)
            << failure.what;
        EXPECT_TRUE(destination.empty()) << failure.what;
    }
    // Pairs with CreateDecompressor above, under the same memory label.
    DestroyDecompressor(lz4, MemoryLabel::TempAlloc);
}

TEST(ShaderPlatformBlob, LoadedShaderTakesItsChunkAndWritesNone)
{
    ShaderScope built;
    built.shader->SetName("Tests/Blob");
    std::vector<PlatformProgramChunk> chunks;
    chunks.push_back(Chunk(9, "programs for OpenGL ES 3"));
    chunks.push_back(Chunk(5, "programs for OpenGL ES 2"));
    built.shader->SetBuilderProgramChunks(std::move(chunks));
    built.shader->GetParsedForm()->m_Name = "Tests/Blob";
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*built.shader, bytes, 0);

    // No device runs in this suite: the null renderer takes chunk 0 without a message.
    ShaderScope loaded;
    LogCapture log;
    ReadObjectFromBuffer(*loaded.shader, bytes, 0);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Text(loaded.shader->GetProgramBlob()), "programs for OpenGL ES 3");
    EXPECT_TRUE(loaded.shader->IsBaked());
    EXPECT_EQ(loaded.shader->GetParsedForm()->m_Name, "Tests/Blob");

    // Written again, a loaded shader carries an empty blob table; reading that keeps the blob it had.
    dynamic_array<uint8_t> rewritten(MemoryLabel::Test);
    WriteObjectToBuffer(*loaded.shader, rewritten, 0);
    // The first buffer holds two compressed chunks and the rewritten one holds none, hence the
    // smaller size.
    EXPECT_LT(rewritten.size(), bytes.size());
    // This reads into the same shader on purpose. The rewritten bytes carry no programs, so the
    // text expected below can only be what the first read left there.
    ReadObjectFromBuffer(*loaded.shader, rewritten, 0);
    EXPECT_EQ(Text(loaded.shader->GetProgramBlob()), "programs for OpenGL ES 3");
    EXPECT_TRUE(loaded.shader->IsBaked());
}

TEST(ShaderPlatformBlob, AChunkThatFailsToDecompressLeavesNoPrograms)
{
    ShaderScope built;
    built.shader->SetName("Tests/Damaged");
    std::vector<PlatformProgramChunk> chunks;
    // The repeated word makes LZ4 store "programs " once as plain literals and the rest as a back
    // reference, so the search below can find the word in the compressed bytes.
    chunks.push_back(Chunk(9, "programs programs programs programs programs"));
    built.shader->SetBuilderProgramChunks(std::move(chunks));
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*built.shader, bytes, 0);
    // The stored decompressed length is the last word before "compressedBlob"'s count.
    const char* text = "programs programs";
    auto at = std::search(bytes.begin(), bytes.end(), text, text + 8);
    ASSERT_NE(at, bytes.end());
    // Damage the block itself: a literal-length token far past the block's end.
    const size_t blobStart = static_cast<size_t>(at - bytes.begin()) - 1;
    bytes[blobStart] = 0xFF;

    ShaderScope loaded;
    LogCapture log;
    ReadObjectFromBuffer(*loaded.shader, bytes, 0);
    EXPECT_TRUE(loaded.shader->GetProgramBlob().empty());
    EXPECT_EQ(log.CountContaining("does not decompress"), 1u);
}
