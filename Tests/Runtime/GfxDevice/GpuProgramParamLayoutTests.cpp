/*
 * Checks how a shader program's parameter layout turns property sheets into a stream of 32-bit
 * words, and how parts of that stream are used afterwards. Parameters are added by name,
 * ComputeValueBufferSize sorts and sizes them, and WriteValues then packs values, textures and
 * buffers between markers. A recording can also collect patches that say where in the stream a
 * changeable value landed. Further tests cover the uniform cache built from the same layout, the
 * device call made for a texture block, and program types that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// Copies with memcpy, so the byte stream needs no particular alignment. Bytes beyond the last full
// word are dropped: 14 bytes give 3 words.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& stream)
{
    std::vector<uint32_t> words(stream.size() / 4);
    std::memcpy(words.data(), stream.data(), words.size() * 4);
    return words;
}

// Reinterprets the bits and does not convert the number: the word 0x40200000 reads as 2.5.
float FloatAt(const std::vector<uint32_t>& words, size_t i)
{
    float value;
    std::memcpy(&value, &words[i], 4);
    return value;
}
} // namespace

TEST(GpuProgramParamLayout, EmptyLayoutWritesOnlyTheMarkers)
{
    GpuProgramParamLayout layout;
    layout.ComputeValueBufferSize();
    // 4 bytes for the marker that ends the values, then 8 for the texture count and the end
    // marker. This makes the three words compared below.
    EXPECT_EQ(layout.m_ValueBufferSize, 4 + 8);
    ShaderPropertySheet local(MemoryLabel::Shader), global(MemoryLabel::Shader);
    dynamic_array<uint8_t> stream;
    layout.WriteValues(local, global, stream, nullptr);
    EXPECT_EQ(Words(stream), (std::vector<uint32_t>{0xFFFFu, 0u, 0xFFFFFFFFu}));
}

TEST(GpuProgramParamLayout, SortsCountsSizesAndWritesValuesWithZeroFill)
{
    GpuProgramParamLayout layout;
    // Added in the order matrix, vector, scalar, with falling indices, so the sorted order checked
    // below cannot be mere insertion order.
    layout.AddMatrixParam("_LayoutMatrix", 30, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    layout.AddVectorParam("_LayoutVector", 20, 3, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_LayoutScalar", 10, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.AddTextureParam("_LayoutTexture", 0, -1, 2, nullptr);
    layout.ComputeValueBufferSize();
    ASSERT_EQ(layout.m_ValueParams.size(), 3u);
    EXPECT_EQ(layout.m_ValueParams[0].index, 10) << "scalars first";
    EXPECT_EQ(layout.m_ValueParams[1].index, 20);
    EXPECT_EQ(layout.m_ValueParams[2].index, 30) << "matrices last";
    EXPECT_EQ(layout.m_ScalarCount, 1);
    EXPECT_EQ(layout.m_VectorCount, 1);
    EXPECT_EQ(layout.m_MatrixCount, 1);
    // Each value takes a 4-byte header plus its data: 8 for the scalar, 52 for three vectors of 16
    // bytes, 68 for the matrix. With 4 for the marker, 12 for the texture binding and 8 for the
    // count and end marker, that is 152 bytes.
    EXPECT_EQ(layout.m_ValueBufferSize, (4 + 4) + (4 + 48) + (4 + 64) + 4 + 12 + 8);

    ShaderPropertySheet local(MemoryLabel::Shader), global(MemoryLabel::Shader);
    // The scalar is set only in the local sheet and the vector only in the global one, so both
    // have to be searched. The matrix and the texture are in neither.
    local.SetFloat(ShaderPropertyID("_LayoutScalar"), 0, 2.5f);
    global.SetVector(ShaderPropertyID("_LayoutVector"), Vector4f(1, 2, 3, 4), 0); // one element of three
    dynamic_array<uint8_t> stream;
    bool usedDefault = false;
    layout.WriteValues(local, global, stream, &usedDefault);
    EXPECT_LE(stream.size(), static_cast<size_t>(layout.m_ValueBufferSize));
    const std::vector<uint32_t> w = Words(stream);
    // 38 words, which is the 152 bytes computed above: here the stream fills its bound exactly.
    ASSERT_EQ(w.size(), 2u + 13u + 17u + 1u + 1u + 3u + 1u);
    // A header holds the element count in the upper half and the parameter's position in the
    // sorted list in the lower half. The position is 0 here, not the index 10, and a parameter
    // that is no array counts as one element.
    EXPECT_EQ(w[0], (1u << 16) | 0u);
    EXPECT_EQ(FloatAt(w, 1), 2.5f);
    EXPECT_EQ(w[2], (3u << 16) | 1u);
    EXPECT_EQ(FloatAt(w, 3), 1.0f);
    EXPECT_EQ(FloatAt(w, 6), 4.0f);
    // The vector's data covers words 3 to 14. The sheet holds one element, words 3 to 6, so the
    // other two elements are words 7 to 14.
    for (size_t i = 7; i < 15; ++i)
        EXPECT_EQ(w[i], 0u) << "elements the source lacks are zero";
    // The matrix header is at word 15 and its 16 floats at words 16 to 31, which puts the marker
    // at word 32.
    EXPECT_EQ(w[15], (1u << 16) | 2u);
    EXPECT_EQ(w[32], 0xFFFFu);
    EXPECT_EQ(w[33], 1u) << "one texture binding";
    EXPECT_EQ(w.back(), 0xFFFFFFFFu);
    EXPECT_TRUE(usedDefault) << "the unset texture took its default";
}

TEST(GpuProgramParamLayout, RecordingLeavesAPatchWhereEachValueThatFollowsLaterCallsLanded)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    int timeIndex = 0;
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeIndex));
    // The value of _Time comes from the installed device and not from a sheet, so it is set before
    // WriteValues runs.
    device.SetBuiltinVector(timeIndex, Vector4f(7, 8, 9, 10));

    GpuProgramParamLayout layout;
    layout.AddVectorParam("_PatchLocal", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_PatchGlobal", 1, 2, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_Time", 2, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_PatchMissing", 3, 0, kShaderParamFloat, 4, 4, -1, nullptr);
    layout.AddTextureParam("_PatchTex", 4, 3, 2, nullptr);
    layout.AddTextureParam("_PatchUnset", 5, 0, 2, nullptr);
    layout.AddBufferParam("_PatchBuf", 6, nullptr, 0, 0);
    layout.ComputeValueBufferSize();

    ShaderPropertySheet local(MemoryLabel::Shader), global(MemoryLabel::Shader);
    local.SetFloat(ShaderPropertyID("_PatchLocal"), 0, 1.5f);
    // No parameter asks for this vector. It gives the sheet a second entry of the same kind, so
    // the source index has to pick the right one.
    global.SetVector(ShaderPropertyID("_PatchOther"), Vector4f(0, 0, 0, 0), 0);
    global.SetVector(ShaderPropertyID("_PatchGlobal"), Vector4f(1, 2, 3, 4), 0);
    global.SetTextureID(ShaderPropertyID("_PatchTex"), 77, 2, 0);
    global.SetBuffer(ShaderPropertyID("_PatchBuf"), 55, 0);

    dynamic_array<uint8_t> stream;
    // Patch offsets count from the start of the whole stream. With 12 bytes in front, the first
    // value header is at byte 12 and its value at byte 16; offsets relative to the block would
    // fail the reads below.
    stream.resize_initialized(12, 0xAB); // a block that does not start the stream
    DisplayListPatches patches;
    layout.WriteValues(local, global, stream, nullptr, &patches);
    // Cleared before the asserts that follow, since one that fails returns at once and would leave
    // the global pointing at a local device.
    SetGfxDevice(nullptr);

    EXPECT_TRUE(patches.lists[kPatchFloat].empty()) << "material values are kept as recorded";
    ASSERT_EQ(patches.lists[kPatchVector].size(), 2u);
    const DisplayListPatch& fromGlobal = patches.lists[kPatchVector][0];
    const int32_t vectorIndex = global.FindPropertyIndex(ShaderPropertyID("_PatchGlobal"), kShaderPropVector);
    // The source is relative to the first vector in the sheet: with vectors starting at property
    // 2, one found at property 3 gives 1.
    EXPECT_EQ(fromGlobal.source, vectorIndex - global.GetKindBegin(kShaderPropVector));
    EXPECT_EQ(fromGlobal.name, ShaderPropertyID("_PatchGlobal").index);
    EXPECT_EQ(fromGlobal.arraySize, 2u);
    Vector4f value;
    std::memcpy(&value, stream.data() + fromGlobal.offset, sizeof(value));
    EXPECT_EQ(value, Vector4f(1, 2, 3, 4)) << "the offset is where the value sits in the stream";
    const DisplayListPatch& builtin = patches.lists[kPatchVector][1];
    // For a built-in, the source is the index in the device's vector table. The name id is what
    // tells it apart from a sheet entry.
    EXPECT_EQ(builtin.source, timeIndex);
    EXPECT_TRUE(FastPropertyName::IsBuiltinVectorId(builtin.name));
    std::memcpy(&value, stream.data() + builtin.offset, sizeof(value));
    EXPECT_EQ(value, Vector4f(7, 8, 9, 10));
    // Two elements of _PatchGlobal and one of _Time, although the list has only two patches.
    EXPECT_EQ(patches.totals[kPatchVector], 3u) << "totals count elements";

    ASSERT_EQ(patches.lists[kPatchMatrix].size(), 1u);
    EXPECT_EQ(patches.lists[kPatchMatrix][0].source, -1) << "a default is looked up by name at each call";

    ASSERT_EQ(patches.lists[kPatchTexture].size(), 1u);
    const DisplayListPatch& texture = patches.lists[kPatchTexture][0];
    EXPECT_EQ(texture.source, global.FindTexture(ShaderPropertyID("_PatchTex")));
    EXPECT_EQ(texture.bindingIndex, 4);
    EXPECT_EQ(texture.samplerIndex, 3u);
    uint32_t binding[3];
    // A binding is three words; the first is the binding index and the third the texture id.
    std::memcpy(binding, stream.data() + texture.offset, sizeof(binding));
    EXPECT_EQ(binding[0], 4u);
    EXPECT_EQ(binding[2], 77u);
    // _PatchUnset is in neither sheet, so it is counted here and gets no entry in the texture
    // list.
    EXPECT_EQ(patches.unpatchableTextures, 1) << "the defaulted texture";

    ASSERT_EQ(patches.lists[kPatchBuffer].size(), 1u);
    const DisplayListPatch& buffer = patches.lists[kPatchBuffer][0];
    EXPECT_EQ(buffer.source, global.FindBuffer(ShaderPropertyID("_PatchBuf")));
    int32_t bufferValue = 0;
    // The offset points at the buffer's value itself, so four bytes read from there give the id
    // set in the global sheet.
    std::memcpy(&bufferValue, stream.data() + buffer.offset, 4);
    EXPECT_EQ(bufferValue, 55);
}

TEST(GpuProgramParamLayout, BuiltinMatrixNamesFillSlotsAndNameListsSkipBuiltins)
{
    GpuProgramParamLayout layout;
    std::vector<int32_t> names;
    layout.AddMatrixParam("glstate_matrix_mvp", 7, 0, kShaderParamFloat, 4, 4, -1, &names, kParamFlagVec4Array);
    layout.AddMatrixParam("_Object2World", 8, 0, kShaderParamFloat, 4, 4, -1, &names);
    layout.AddVectorParam("tavix_LightColor0", 1, 0, kShaderParamFloat, 4, -1, &names);
    layout.AddVectorParam("_ZName", 2, 0, kShaderParamFloat, 4, -1, &names);
    layout.AddVectorParam("_AName", 3, 0, kShaderParamFloat, 4, -1, &names);
    // Five parameters were added. The two matrices went to built-in slots, which leaves the light
    // colour and the two plain names.
    EXPECT_EQ(layout.m_ValueParams.size(), 3u) << "per-object matrices take no value parameter";
    EXPECT_EQ(layout.m_BuiltinMatrices[0].index, 7);
    EXPECT_EQ(layout.m_BuiltinMatrices[0].isVec4Array, 1);
    EXPECT_EQ(layout.m_BuiltinMatrices[2].index, 8) << "the alias fills the world matrix slot";
    // A slot that no parameter filled keeps -1.
    EXPECT_EQ(layout.m_BuiltinMatrices[1].index, -1);
    ASSERT_EQ(names.size(), 2u) << "the built-in vector is not listed";
    // The list is ordered by integer name id. Which of the two names comes first is not fixed
    // here.
    EXPECT_LT(names[0], names[1]);
}

TEST(GpuProgramParamLayout, UniformCacheSlotsHoldWhatTheStreamWrites)
{
    GpuProgramParamLayout layout;
    layout.AddVectorParam("_CacheScalar", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_CacheVec3Array", 1, 2, kShaderParamFloat, 3, -1, nullptr);
    layout.AddMatrixParam("_CacheMatrix", 2, 0, kShaderParamFloat, 3, 3, -1, nullptr);
    layout.ComputeValueBufferSize();
    UniformValueCache cache;
    BuildUniformValueCache(cache, layout);
    // A vec3 array element travels as 16 bytes: its slot must hold 4 floats per element.
    EXPECT_EQ((std::vector<uint32_t>(cache.offsets.begin(), cache.offsets.end())), (std::vector<uint32_t>{0, 1, 9}));
    ASSERT_EQ(cache.values.size(), 9u + 16u);
    for (float v : cache.values)
        EXPECT_TRUE(v != v) << "starts as NaN so the first write always sends";
}

// Unlike WriteValues, this path writes no defaults and no zero fill for missing names: a parameter
// absent from the sheet leaves no trace in the stream.
TEST(GpuProgramParamLayout, SheetWritesOnlyWhatTheSheetHolds)
{
    GpuProgramParamLayout layout;
    layout.AddVectorParam("_SheetA", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_SheetB", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    layout.AddTextureParam("_SheetTex", 0, -1, 2, nullptr);
    layout.ComputeValueBufferSize();
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_SheetB"), Vector4f(5, 6, 7, 8), 0);
    dynamic_array<uint8_t> stream;
    layout.WriteValuesFromSheet(sheet, stream);
    const std::vector<uint32_t> w = Words(stream);
    ASSERT_EQ(w.size(), 1u + 4u + 1u + 1u + 1u);
    // The header keeps the parameter's position in the layout, 1, even though it is the first one
    // written, so a reader can still tell which it is.
    EXPECT_EQ(w[0], (1u << 16) | 1u) << "only the second parameter";
    EXPECT_EQ(FloatAt(w, 1), 5.0f);
    EXPECT_EQ(w[5], 0xFFFFu);
    EXPECT_EQ(w[6], 0u) << "no texture in the sheet";
    EXPECT_EQ(w[7], 0xFFFFFFFFu);
}

TEST(GpuProgramParamLayout, TextureBlockReachesTheDeviceOnlyWhenNotEmpty)
{
    RecordingGfxDevice device;
    const uint32_t empty[2] = {0, 0xFFFFFFFFu};
    const uint8_t* start = reinterpret_cast<const uint8_t*>(empty);
    // The returned pointer is just past what was read. An empty block is only its count word, so
    // it stops at the end marker.
    EXPECT_EQ(ApplyTextureParamsFromBuffer(start, device, 0), start + 4);
    EXPECT_EQ(device.CountCalls("SetTextures"), 0u);
    // A count of 2 followed by three words per texture: 1 + 2 * 3 = 7 words, or 28 bytes. Both
    // textures go to the device in one call.
    const uint32_t two[7] = {2, 0, 0, 11, 1, 0, 12};
    start = reinterpret_cast<const uint8_t*>(two);
    EXPECT_EQ(ApplyTextureParamsFromBuffer(start, device, 0), start + 28);
    EXPECT_EQ(device.CountCalls("SetTextures"), 1u);
}

TEST(GpuProgramCreation, TypesOutsideTheTableAreRefusedWithAMessage)
{
    struct Case
    {
        int type;
        bool message;
    };
    // Every type here yields null; the flag says whether the unrecognised type message is logged
    // as well. 26 and 0 log it, while the other four fail without it.
    for (const Case c : {Case{25, false}, Case{1, false}, Case{12, false}, Case{23, false}, Case{26, true}, Case{0, true}})
    {
        // Made anew for each case, so a message from one type is not counted for the next.
        LogCapture log;
        CreateGpuProgramOutput output;
        EXPECT_EQ(CreateGpuProgramOfType(kGfxRendererOpenGLES3x, c.type, "", output), nullptr) << c.type;
        EXPECT_EQ(log.CountContaining("shader program type is unrecognised") == 1, c.message) << c.type;
    }
    CreateGpuProgramOutput output;
    EXPECT_EQ(CreateGpuProgramOfType(kGfxRendererMetal, 4, "x", output), nullptr) << "GLSL only on GLES renderers";
}
