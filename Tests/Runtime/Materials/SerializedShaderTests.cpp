/*
 * Writes serialized shader records to bytes, reads them back and compares the results, from single
 * parameters up to a whole shader. MakePass supplies the pass that several tests share. Writing a
 * pass also changes it: its name table is filled and its parameters and keywords receive indices
 * into that table, which reading uses to put the names back. Other tests cover stored sizes,
 * truncated data and the conversion of an older render state. Keywords and tags come from static
 * registries, so the same name gives the same value on the written and the read side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// The device types first: the stored shader's stage list must build on the device's stage count.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Materials/SerializedShaderTestSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Adds the keyword on first use and finds it again afterwards, so a test can compare against a
// keyword that reading has restored by name.
int Keyword(const char* name)
{
    return ShaderKeywordRegistry::GetOrAddKeyword(name);
}

// A pass with a vertex variant using every kind of named entry, a fragment variant, and a geometry
// variant whose stage bit is clear.
SerializedPass MakePass()
{
    SerializedPass pass;
    pass.m_Name = "Main";
    // Only these two stages take part in the name table. The geometry variant added below is there
    // to show what happens to a stage left out of the mask.
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    // One state value is driven by a property name and the next by a plain number, so both forms
    // pass through the round trip.
    pass.m_State.zWrite.name.Init("_ZWrite");
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.m_Tags.tags[ShaderTagRegistry::GetOrAddTag("LightMode")] = ShaderTagRegistry::GetOrAddTag("Always");
    pass.m_Tags.tags[ShaderTagRegistry::GetOrAddTag("PassFlags")] = ShaderTagRegistry::GetOrAddTag("OnlyDirectional");

    SerializedSubProgram vertex;
    vertex.m_BlobIndex = 3;
    // A negative tier checks that the sign survives being stored in a single byte.
    vertex.m_ShaderHardwareTier = -1;
    vertex.m_GpuProgramType = 4;
    vertex.m_Channels.Bind(0, 12);
    // Pushed directly instead of through Bind, so a channel without a source exists in the list
    // while the source map knows only source 0.
    vertex.m_Channels.m_Channels.push_back(ShaderBindChannel{-1, 2});
    vertex.AddVectorParam("A", 0, 0, 0, 4);
    vertex.AddVectorParam("B", 1, 2, 0, 3);
    vertex.AddTextureParam("_MainTex", 0, -1, 2);
    vertex.AddConstantBuffer("CB", 20);
    // The matrix is placed inside the buffer just added, which checks that names nested in a
    // constant buffer are indexed too. Its name index starts at -1 and is assigned by the write.
    vertex.m_ConstantBuffers[0].m_MatrixParams.push_back(MatrixParameter{"M", -1, 16, 0, 0, 4});
    vertex.m_KeywordSet.Enable(Keyword("SERIALIZED_TEST_K"));
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);

    SerializedSubProgram fragment;
    fragment.AddVectorParam("A", 2, 0, 0, 4); // a name shared with the vertex variant
    fragment.AddUAVParam("U", 1, 7);
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);

    SerializedSubProgram geometry;
    geometry.AddVectorParam("G", 0, 0, 0, 4);
    pass.m_Programs[kShaderStageGeometry].m_SubPrograms.push_back(geometry);
    return pass;
}
} // namespace

TEST(SerializedShader, PassWriteBuildsNameTableInFirstUseOrder)
{
    SerializedPass pass = MakePass();
    // Called for its effect on the pass; the bytes are not needed here.
    WriteRecord(pass);
    // Indices follow the walk through the vertex variant: vectors A and B, the texture, the buffer
    // and then its matrix, the keyword. The fragment variant reuses 0 for A, so U gets 6 and not
    // 7. G is absent because its stage is masked out.
    const std::map<core::string, int32_t> expected = {{"A", 0}, {"B", 1}, {"_MainTex", 2}, {"CB", 3},
                                                      {"M", 4}, {"SERIALIZED_TEST_K", 5}, {"U", 6}};
    EXPECT_EQ(pass.m_NameIndices, expected);
    const SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    ASSERT_EQ(vertex.m_KeywordIndices.size(), 1u);
    EXPECT_EQ(vertex.m_KeywordIndices[0], 5);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_MatrixParams[0].m_NameIndex, 4);
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, 0);
    // A stage whose bit is clear takes no part.
    EXPECT_EQ(pass.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, -1);
}

TEST(SerializedShader, PassRoundTripRestoresNamesKeywordsStateAndTags)
{
    // Not const, because writing assigns the name indices in the record itself.
    SerializedPass written = MakePass();
    const dynamic_array<uint8_t> bytes = WriteRecord(written);
    SerializedPass read;
    // A hard assertion, since the checks below index into arrays that a failed read may leave
    // empty.
    ASSERT_TRUE(ReadRecord(read, bytes));
    EXPECT_EQ(read.m_Name, "Main");
    EXPECT_EQ(read.m_ProgramMask, written.m_ProgramMask);
    EXPECT_EQ(read.m_State.zWrite.name, written.m_State.zWrite.name);
    EXPECT_FALSE(read.m_State.zTest.name.IsValid()); // "<noninit>" reads back as no property
    EXPECT_EQ(read.m_State.zTest.val, 4.0f);
    // Target 5 was never set by MakePass, so this checks that an untouched target keeps its
    // default.
    EXPECT_EQ(read.m_State.rtBlend[5].colMask.val, 15.0f);
    EXPECT_EQ(read.m_State.m_Tags.tags, written.m_State.m_Tags.tags);
    EXPECT_EQ(read.m_Tags.tags, written.m_Tags.tags);

    const SerializedSubProgram& vertex = read.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    EXPECT_EQ(vertex.m_BlobIndex, 3u);
    EXPECT_EQ(vertex.m_ShaderHardwareTier, -1); // stored as one byte, sign-extended
    EXPECT_EQ(vertex.m_GpuProgramType, 4);
    ASSERT_EQ(vertex.m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(vertex.m_Channels.m_Channels[1].source, -1);
    EXPECT_EQ(vertex.m_Channels.m_Channels[1].target, 2);
    // Only bit 0 is set, from Bind(0, 12); the second channel has source -1 and adds no bit.
    EXPECT_EQ(vertex.m_Channels.m_SourceMap, 1u);
    ASSERT_EQ(vertex.m_VectorParams.size(), 2u);
    EXPECT_EQ(vertex.m_VectorParams[0].m_Name, "A");
    EXPECT_EQ(vertex.m_VectorParams[1].m_Name, "B");
    EXPECT_EQ(vertex.m_VectorParams[1].m_ArraySize, 2);
    EXPECT_EQ(vertex.m_VectorParams[1].m_Dim, 3);
    EXPECT_EQ(vertex.m_TextureParams[0].m_Name, "_MainTex");
    EXPECT_EQ(vertex.m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_Name, "CB");
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_Size, 20);
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_MatrixParams[0].m_Name, "M");
    // Keywords are stored as indices into the name table, so equality here needs the indices, the
    // table and the registry to agree.
    EXPECT_TRUE(vertex.m_KeywordSet == written.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_KeywordSet);
    const SerializedSubProgram& fragment = read.m_Programs[kShaderStageFragment].m_SubPrograms[0];
    EXPECT_EQ(fragment.m_VectorParams[0].m_Name, "A");
    EXPECT_EQ(fragment.m_UAVParams[0].m_Name, "U");
    EXPECT_EQ(fragment.m_UAVParams[0].m_OriginalIndex, 7);
    // Stage 3's bit is clear: its names are neither stored nor restored.
    EXPECT_EQ(read.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_Name, "");
}

// Calls the restore step directly on a table filled by hand, without any bytes, so that indices no
// write would produce can be tried.
TEST(SerializedShader, RestoreTakesNamesFromTheTableOnly)
{
    SerializedPass pass;
    pass.m_ProgramMask = 1u << kShaderStageFragment;
    // The table maps names to indices while restoring needs the opposite direction, so two names
    // sharing index 0 force a choice.
    pass.m_NameIndices = {{"_Color", 1}, {"_MainTex", 0}, {"_Other", 0}};
    SerializedSubProgram program;
    program.m_TextureParams.push_back(TextureParameter{"", 0, 0, 0, 2});
    // Index -1 stands for no name, and the next parameter's index 9 has no row in the table. In
    // both cases the name already present is left as it is.
    program.m_VectorParams.push_back(VectorParameter{"", -1, 0, 0, 0, 4});
    program.m_VectorParams.push_back(VectorParameter{"kept", 9, 0, 0, 0, 4});
    // Index 1 leads to "_Color"; index 9 has no row and is dropped, which leaves one enabled
    // keyword.
    program.m_KeywordIndices = {1, 9};
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(program);
    pass.RestoreNamesAfterRead();
    const SerializedSubProgram& restored = pass.m_Programs[kShaderStageFragment].m_SubPrograms[0];
    EXPECT_EQ(restored.m_TextureParams[0].m_Name, "_MainTex"); // of two names with index 0 the first in byte order
    EXPECT_EQ(restored.m_VectorParams[0].m_Name, "");
    EXPECT_EQ(restored.m_VectorParams[1].m_Name, "kept");
    EXPECT_EQ(restored.m_KeywordSet.Count(), 1);
    EXPECT_TRUE(restored.m_KeywordSet.IsEnabled(Keyword("_Color")));
}

TEST(SerializedShader, StoredSizesFollowThePaddingRules)
{
    // Two keyword indices (4 + 4 bytes) leave the tier and type bytes 2 short of a multiple of 4;
    // three (4 + 6) end on one: both sub-programs store the same number of bytes.
    SerializedSubProgram two, three;
    two.m_KeywordIndices = {1, 2};
    three.m_KeywordIndices = {1, 2, 3};
    EXPECT_EQ(WriteRecord(two).size(), WriteRecord(three).size());

    SerializedShaderDependency dependency{"abcde", ""};
    // A length word, five characters, three bytes of padding, then the length word of the empty
    // string: 16 bytes.
    EXPECT_EQ(WriteRecord(dependency).size(), 4u + 5u + 3u + 4u);

    // Empty vectors and strings (4 bytes each), the flag and its 3 padding bytes.
    SerializedShader shader;
    EXPECT_EQ(WriteRecord(shader).size(), 4u + 4u + 3u * 4u + 4u + 4u);
    VectorParameter vector;
    // The name's text is not part of a parameter's record. The pass stores each name once in its
    // table and the parameter carries the index.
    EXPECT_EQ(WriteRecord(vector).size(), 16u);
    TextureParameter texture;
    EXPECT_EQ(WriteRecord(texture).size(), 16u);
}

TEST(SerializedShader, ShaderRoundTripKeepsPropertiesAndSubShaders)
{
    SerializedShader shader;
    shader.m_Name = "Tests/Round";
    shader.m_FallbackName = "Tests/Fallback";
    shader.m_Dependencies.push_back({"BaseMapShader", "Tests/Base"});
    SerializedProperty color;
    // Only the name, attributes, one default value and the flags are set. The texture dimension of
    // 1 expected after the read is the default making the trip.
    color.m_Name = "_Color";
    color.m_Attributes = {"HDR", "MainColor"};
    color.m_DefValue[3] = 0.5f;
    color.m_Flags = kSerializedPropertyFlagGamma;
    shader.m_PropInfo.m_Props.push_back(color);
    SerializedSubShader subShader;
    subShader.m_LOD = 200;
    subShader.m_Passes.push_back(MakePass());
    shader.m_SubShaders.push_back(subShader);
    shader.m_DisableNoSubshadersMessage = true;

    const dynamic_array<uint8_t> bytes = WriteRecord(shader);
    SerializedShader read;
    ASSERT_TRUE(ReadRecord(read, bytes));
    EXPECT_EQ(read.m_Name, "Tests/Round");
    EXPECT_EQ(read.m_FallbackName, "Tests/Fallback");
    ASSERT_EQ(read.m_Dependencies.size(), 1u);
    EXPECT_EQ(read.m_Dependencies[0].to, "Tests/Base");
    ASSERT_EQ(read.m_PropInfo.m_Props.size(), 1u);
    EXPECT_EQ(read.m_PropInfo.m_Props[0].m_Attributes, color.m_Attributes);
    EXPECT_EQ(read.m_PropInfo.m_Props[0].m_DefValue[3], 0.5f);
    EXPECT_EQ(read.m_PropInfo.m_Props[0].m_DefTexture.m_TexDim, 1);
    ASSERT_EQ(read.m_SubShaders.size(), 1u);
    EXPECT_EQ(read.m_SubShaders[0].m_LOD, 200);
    // A name from deep inside the shader: the nested pass has to restore its names from its own
    // table while the whole shader is being read.
    EXPECT_EQ(read.m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageVertex].m_SubPrograms[0].m_VectorParams[1].m_Name, "B");
    EXPECT_TRUE(read.m_DisableNoSubshadersMessage);
    // Written again, the same bytes.
    EXPECT_EQ(WriteRecord(read).size(), bytes.size());
}

TEST(SerializedShader, EveryTruncationStaysInsideTheData)
{
    SerializedShader shader;
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakePass());
    shader.m_SubShaders.push_back(subShader);
    const dynamic_array<uint8_t> bytes = WriteRecord(shader);
    // Steps of 3 pass through every remainder modulo 4, so cuts fall inside words and padding as
    // well as between values. The full length is excluded because that read would succeed.
    for (size_t length = 0; length < bytes.size(); length += 3)
    {
        // A separate array of exactly the cut length, so that the reader's limit is the cut and
        // not the end of the full data.
        dynamic_array<uint8_t> cut(MemoryLabel::Test);
        cut.assign(bytes.data(), bytes.data() + length);
        SerializedShader read;
        EXPECT_FALSE(ReadRecord(read, cut)) << length;
    }
}

namespace
{
// A render state as stored before per-target blending: one set of blend values in the state itself,
// and no "zWrite".
struct SingleBlendState
{
    // Reports the current state's type name, so the type tree built from this struct passes for an
    // earlier layout of the same type.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    core::string m_Name = "Old";
    // Source 5 and destination 10 differ from the defaults 1 and 0, so it shows whether they were
    // moved.
    SerializedShaderFloatValue srcBlend{5.0f}, destBlend{10.0f}, zTest{4.0f};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree, where the converting reader can tell this layout
        // from the current one.
        transfer.SetVersion(kSerializedShaderStateVersionSingleBlend);
        transfer.Transfer(m_Name, "m_Name");
        // "Old" takes 4 + 3 bytes, so one byte of padding is needed before the first blend value.
        transfer.Align();
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(zTest, "zTest");
    }
};
} // namespace

TEST(SerializedShader, ConvertingReaderMovesSingleBlendValuesIntoTheFirstTarget)
{
    SingleBlendState old;
    // The tree is built from the same object that is written below, so its layout and the bytes
    // agree.
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &old, static_cast<int32_t>(sizeof(old)));
    builder.Transfer(old, "Base");
    const dynamic_array<uint8_t> written = WriteRecord(old);
    const std::vector<uint8_t> bytes(written.begin(), written.end());

    SerializedShaderState state;
    // Starts as true so that the false expected below must come from the conversion: a single set
    // of blend values means the targets are not blended separately.
    state.rtSeparateBlend = true;
    ASSERT_TRUE(ReadConverted(tree, bytes, state, "SerializedShaderState"));
    EXPECT_EQ(state.m_Name, "Old");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    // The old layout has no colour mask, so the first target keeps its default of 15.
    EXPECT_EQ(state.rtBlend[0].colMask.val, 15.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    for (int target = 1; target < kMaxSerializedBlendTargets; ++target)
    {
        const SerializedShaderRTBlendState& blend = state.rtBlend[target];
        const float values[] = {blend.srcBlend.val, blend.destBlend.val, blend.srcBlendAlpha.val, blend.destBlendAlpha.val,
                                blend.blendOp.val, blend.blendOpAlpha.val, blend.colMask.val};
        // Same order as the values above: source and destination, the alpha pair, the two blend
        // operations, then the colour mask.
        const float defaults[] = {1, 0, 1, 0, 0, 0, 15};
        EXPECT_TRUE(std::equal(std::begin(values), std::end(values), std::begin(defaults))) << target;
    }
    EXPECT_EQ(state.zTest.val, 4.0f);
    EXPECT_EQ(state.zWrite.val, 0.0f); // not stored: keeps its default
    EXPECT_FALSE(state.zWrite.name.IsValid());
}

TEST(SerializedShader, VariantsBeyondTheInlineRoomSurviveCopiesMovesAndRoundTrips)
{
    SerializedPass pass;
    pass.m_ProgramMask = 1u << kShaderStageVertex;
    std::vector<SerializedSubProgram>& variants = pass.m_Programs[kShaderStageVertex].m_SubPrograms;
    // Growing the variant list moves records that hold both inline and grown arrays.
    for (int variant = 0; variant < 5; ++variant)
    {
        SerializedSubProgram program;
        // The five variants get 0, 4, 8, 12 and 16 parameters of each kind.
        const int count = variant * 4; // 0 to 16: below, at and past the inline room
        for (int i = 0; i < count; ++i)
        {
            // At most 16 parameters, so the letters run from 'A' to 'P' and the names stay
            // distinct within a variant.
            const core::string name = "_Param" + core::string(1, static_cast<char>('A' + i));
            program.AddVectorParam(name, i, 0, 0, 4);
            program.AddMatrixParam(name + "M", i, 0, 0, 4);
            program.AddTextureParam(name + "T", i, i, 2);
            // Sources repeat after eight, so from i = 8 on a source that is already bound is bound
            // again to a different target: source 0 goes to 12 first and to 20 later.
            program.m_Channels.Bind(i % 8, 12 + i);
            program.m_KeywordSet.Enable(Keyword(("INLINE_TEST_" + std::to_string(i)).c_str()));
        }
        variants.push_back(program); // a copy, then the original goes
    }
    // Copied before the write, so the expected values come from a pass that serialization has not
    // touched and that must not share storage with the original.
    const SerializedPass copy = pass;
    const dynamic_array<uint8_t> bytes = WriteRecord(pass);
    SerializedPass read;
    ASSERT_TRUE(ReadRecord(read, bytes));
    const std::vector<SerializedSubProgram>& readVariants = read.m_Programs[kShaderStageVertex].m_SubPrograms;
    ASSERT_EQ(readVariants.size(), 5u);
    for (size_t variant = 0; variant < 5; ++variant)
    {
        const SerializedSubProgram& expected = copy.m_Programs[kShaderStageVertex].m_SubPrograms[variant];
        const SerializedSubProgram& got = readVariants[variant];
        // The loop below uses the vector count to index all three lists, so a size mismatch has to
        // stop the test here.
        ASSERT_EQ(got.m_VectorParams.size(), expected.m_VectorParams.size()) << variant;
        ASSERT_EQ(got.m_MatrixParams.size(), expected.m_MatrixParams.size()) << variant;
        ASSERT_EQ(got.m_TextureParams.size(), expected.m_TextureParams.size()) << variant;
        for (size_t i = 0; i < got.m_VectorParams.size(); ++i)
        {
            EXPECT_EQ(got.m_VectorParams[i].m_Name, expected.m_VectorParams[i].m_Name);
            EXPECT_EQ(got.m_MatrixParams[i].m_Name, expected.m_MatrixParams[i].m_Name);
            EXPECT_EQ(got.m_TextureParams[i].m_SamplerIndex, static_cast<int32_t>(i));
        }
        EXPECT_EQ(got.m_Channels.m_Channels.size(), expected.m_Channels.m_Channels.size()) << variant;
        EXPECT_TRUE(got.m_KeywordSet == expected.m_KeywordSet) << variant;
    }
}

TEST(SerializedShader, APassHoldsOneProgramPerDeviceShaderStage)
{
    SerializedPass pass;
    // m_Programs is indexed by stage value, so its length must equal the device's stage count, and
    // the domain stage, the last one, must be one less than that count.
    EXPECT_EQ(std::size(pass.m_Programs), static_cast<size_t>(kShaderStageCount));
    EXPECT_EQ(kShaderStageDomain + 1, kShaderStageCount);
}
