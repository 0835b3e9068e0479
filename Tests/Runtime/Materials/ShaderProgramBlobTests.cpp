/*
 * Takes a program variant through its binary entry and back, then cuts and damages the bytes to
 * see that the readers refuse them. MakeProgram builds the variant, EntryOf serializes it, and
 * ParseBinaryProgramEntry returns a new variant or null. ProgramBlobView works one level higher:
 * it finds entries through a table at the start of the blob and gives the begin and end pointers
 * that the parser takes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Materials/ShaderProgramBlob.h"

namespace
{
SerializedSubProgram MakeProgram()
{
    SerializedSubProgram program;
    program.m_GpuProgramType = 4;
    const char code[] = "void main() {}";
    // The count of 14 leaves out the literal's terminating zero, so the parsed code compares equal
    // to the plain text.
    program.m_Code.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + 14);
    // The index depends on what was registered earlier in the process, so the round-trip test asks
    // for it again by name instead of expecting a number.
    program.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrAddKeyword("BLOB_TEST_ON"));
    program.m_Channels.Bind(3, 14);
    program.m_Channels.Bind(1, 2);
    program.AddVectorParam("_Color", 0, 0, 0, 4);
    program.AddMatrixParam("glstate_matrix_mvp", 16, 0, 0, 4);
    program.AddConstantBuffer("First", 20);
    program.m_ConstantBuffers[0].m_VectorParams.push_back(VectorParameter{"inFirst", -1, 0, 0, 0, 2});
    program.AddConstantBuffer("Second", 64);
    program.m_ConstantBuffers[1].m_MatrixParams.push_back(MatrixParameter{"inSecond", -1, 0, 0, 0, 3});
    program.AddTextureParam("_MainTex", 0, -1, 2);
    program.AddTextureParam("_Other", 1, 5, 3);
    program.AddConstantBufferBinding("First", 4);
    program.AddBufferParam("buffer", 6);
    program.AddUAVParam("uav", 2, 9);
    return program;
}

dynamic_array<uint8_t> EntryOf(const SerializedSubProgram& program)
{
    dynamic_array<uint8_t> entry(MemoryLabel::Test);
    WriteBinaryProgramEntry(program, entry);
    return entry;
}
} // namespace

TEST(ShaderProgramBlob, EntryRoundTripRebuildsTheVariant)
{
    const dynamic_array<uint8_t> entry = EntryOf(MakeProgram());
    EXPECT_EQ(GetBinaryProgramType(entry.begin(), entry.end()), 4u);
    std::unique_ptr<SerializedSubProgram> parsed = ParseBinaryProgramEntry(entry.begin(), entry.end());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->m_GpuProgramType, 4);
    // MakeProgram sets neither the blob index nor the tier; a parsed variant must come back with
    // the values for "no index" and "any tier".
    EXPECT_EQ(parsed->m_BlobIndex, kNoProgramBlobIndex);
    EXPECT_EQ(parsed->m_ShaderHardwareTier, kShaderHardwareTierAny);
    EXPECT_EQ(std::string(parsed->m_Code.begin(), parsed->m_Code.end()), "void main() {}");
    EXPECT_TRUE(parsed->m_KeywordSet.IsEnabled(ShaderKeywordRegistry::GetOrAddKeyword("BLOB_TEST_ON")));
    // The first argument of Bind selects the bit: sources 3 and 1 give 8 + 2 = 10.
    EXPECT_EQ(parsed->m_Channels.m_SourceMap, (1u << 3) | (1u << 1));
    ASSERT_EQ(parsed->m_Channels.m_Channels.size(), 2u);
    // Group 0 fills the variant's own lists; groups 1 and 2 become the two constant buffers in order.
    ASSERT_EQ(parsed->m_VectorParams.size(), 1u);
    EXPECT_EQ(parsed->m_VectorParams[0].m_Name, "_Color");
    EXPECT_EQ(parsed->m_VectorParams[0].m_NameIndex, -1);
    ASSERT_EQ(parsed->m_MatrixParams.size(), 1u);
    EXPECT_EQ(parsed->m_MatrixParams[0].m_Index, 16);
    EXPECT_EQ(parsed->m_MatrixParams[0].m_RowCount, 4);
    ASSERT_EQ(parsed->m_ConstantBuffers.size(), 2u);
    EXPECT_EQ(parsed->m_ConstantBuffers[0].m_Name, "First");
    EXPECT_EQ(parsed->m_ConstantBuffers[0].m_Size, 20);
    EXPECT_EQ(parsed->m_ConstantBuffers[0].m_VectorParams[0].m_Dim, 2);
    EXPECT_EQ(parsed->m_ConstantBuffers[1].m_MatrixParams[0].m_RowCount, 3);
    ASSERT_EQ(parsed->m_TextureParams.size(), 2u);
    // Extra words 0xFFFFFF02 and 0x00000503.
    EXPECT_EQ(parsed->m_TextureParams[0].m_SamplerIndex, -1);
    // The low byte is the dimension and the bits above it are the signed sampler index: 0x00000503
    // splits into 5 and 3, 0xFFFFFF02 into -1 and 2.
    EXPECT_EQ(parsed->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(parsed->m_TextureParams[1].m_SamplerIndex, 5);
    EXPECT_EQ(parsed->m_TextureParams[1].m_Dim, 3);
    EXPECT_EQ(parsed->m_ConstantBufferBindings[0].m_Index, 4);
    EXPECT_EQ(parsed->m_BufferParams[0].m_Index, 6);
    EXPECT_EQ(parsed->m_UAVParams[0].m_OriginalIndex, 9);
}

TEST(ShaderProgramBlob, CutOrDamagedEntriesAreRefused)
{
    const dynamic_array<uint8_t> entry = EntryOf(MakeProgram());
    // Every cut short of the whole entry is refused, never read past.
    for (size_t length = 0; length < entry.size(); ++length)
    {
        dynamic_array<uint8_t> cut(MemoryLabel::Test);
        // The cut gets a buffer of its own, so a read past it would leave the allocation instead
        // of landing on the entry's remaining bytes. Length 0 covers the empty range.
        cut.assign(entry.begin(), entry.begin() + length);
        EXPECT_EQ(ParseBinaryProgramEntry(cut.begin(), cut.end()), nullptr) << length;
    }
    struct Damage
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The keyword count is the seventh 32-bit word, and the first keyword's length follows it.
    // Both values aim at 32-bit arithmetic: 0x40000000 times 4 bytes wraps to 0, and adding
    // 0xFFFFFFF0 is the same as subtracting 16.
    const Damage damages[] = {
        {"magic", 0, 0x0C044BEB},
        {"keyword count", 24, 0x40000000},
        {"keyword length", 28, 0xFFFFFFF0},
    };
    for (const Damage& damage : damages)
    {
        dynamic_array<uint8_t> damaged(entry);
        std::memcpy(damaged.data() + damage.offset, &damage.value, 4);
        EXPECT_EQ(ParseBinaryProgramEntry(damaged.begin(), damaged.end()), nullptr) << damage.what;
    }
    dynamic_array<uint8_t> wrongMagic(entry);
    wrongMagic[0] ^= 1;
    // Zero is the answer for an entry whose type cannot be read, whether the magic is wrong or, as
    // below, there are too few bytes.
    EXPECT_EQ(GetBinaryProgramType(wrongMagic.begin(), wrongMagic.end()), 0u);
    EXPECT_EQ(GetBinaryProgramType(entry.begin(), entry.begin() + 7), 0u);
}

TEST(ShaderProgramBlob, HeaderAndEntriesMustLieInsideTheBlob)
{
    // The second entry comes from a default-constructed variant, so a program without code,
    // keywords or parameters must also parse.
    dynamic_array<uint8_t> entries[2] = {EntryOf(MakeProgram()), EntryOf(SerializedSubProgram())};
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    WriteProgramBlob(entries, 2, blob);
    ProgramBlobView view(blob);
    ASSERT_EQ(view.GetEntryCount(), 2u);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(view.GetEntry(1, begin, end));
    EXPECT_NE(ParseBinaryProgramEntry(begin, end), nullptr);
    EXPECT_FALSE(view.GetEntry(2, begin, end));

    // The blob starts with a 32-bit entry count, then an offset and a length per entry. Entry i
    // has its offset at 4 + 8 * i and its length at 8 + 8 * i, which puts entry 1's length at 16.
    auto put = [](dynamic_array<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    dynamic_array<uint8_t> countTooLarge(blob);
    // 0x20000000 entries of 8 bytes make 2^32, which wraps to 0 in 32 bits; the header would then
    // seem to need just the 4 bytes of the count.
    put(countTooLarge, 0, 0x20000000); // a header longer than the blob
    EXPECT_FALSE(ProgramBlobView(countTooLarge).IsValid());
    dynamic_array<uint8_t> offsetPast(blob);
    put(offsetPast, 4, static_cast<uint32_t>(blob.size()) + 1);
    EXPECT_FALSE(ProgramBlobView(offsetPast).GetEntry(0, begin, end));
    dynamic_array<uint8_t> lengthPast(blob);
    put(lengthPast, 16, 0xFFFFFFF0); // entry 1's length wraps past the end
    EXPECT_FALSE(ProgramBlobView(lengthPast).GetEntry(1, begin, end));
    // Bounds are judged per entry, so a bad length in entry 1 leaves entry 0 usable.
    EXPECT_TRUE(ProgramBlobView(lengthPast).GetEntry(0, begin, end));
    // Three bytes cannot hold the 4-byte count.
    EXPECT_FALSE(ProgramBlobView(blob.data(), 3).IsValid());
}
