/*
 * Checks the bytes that EvaluateDisplayListPatch writes for a patch, for each kind of value it can
 * stand for. The fixture fills a property sheet and a recording device with known values, and
 * Evaluate runs one patch into a buffer prefilled with -1. A patch finds its value by a position
 * in the sheet, by name, or by a tagged built-in name whose value comes from the device. Values
 * that cannot be found, and array elements past the end of a property, come out as zero, or as
 * identity for matrices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/DisplayListPatchValues.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sheet a call gets: a float array of 2, a vector, a matrix, a texture and a buffer.
class PatchValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // The device is set first because the built-in values below are stored on it. The index is
        // looked up, so the test does not depend on the order of the built-in table.
        ASSERT_TRUE(FindBuiltinVector("_Time", &m_TimeIndex));
        m_Device.SetBuiltinVector(m_TimeIndex, Vector4f(7, 8, 9, 10));
        // The slot after _Time gets its own values because a built-in array of 2 reads two
        // neighbouring slots.
        m_Device.SetBuiltinVector(m_TimeIndex + 1, Vector4f(11, 12, 13, 14));
        const float pair[2] = {3, 4};
        m_Sheet.SetArrayProperty(ShaderPropertyID("_PatchPair"), kShaderPropFloat, pair, 4, 2);
        m_Sheet.SetVector(ShaderPropertyID("_PatchVector"), Vector4f(1, 2, 3, 4), 0);
        Matrix4x4f scale = Matrix4x4f::identity;
        scale.m_Data[0] = 5;
        m_Sheet.SetMatrix(ShaderPropertyID("_PatchMatrix"), scale, 0);
        m_Sheet.SetTextureID(ShaderPropertyID("_PatchTex"), 77, 2, 0);
        m_Sheet.SetBuffer(ShaderPropertyID("_PatchBuf"), 55, 0);
    }
    void TearDown() override { SetGfxDevice(nullptr); }

    std::vector<float> Evaluate(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet)
    {
        // The size is in floats: a texture patch of twelve bytes gives three. The -1 fill makes
        // elements the evaluation leaves unwritten differ from the expected zeros.
        std::vector<float> out(patch.arraySize * kPatchElementSize[kind] / 4, -1.0f);
        EvaluateDisplayListPatch(kind, patch, sheet, reinterpret_cast<uint8_t*>(out.data()));
        return out;
    }
    int32_t Position(const char* name, ShaderPropertyKind kind) const
    {
        // Patches count from the start of their kind's range, while FindPropertyIndex counts over
        // the whole sheet, so the start of the range is subtracted.
        return m_Sheet.FindPropertyIndex(ShaderPropertyID(name), kind) - m_Sheet.GetKindBegin(kind);
    }

    RecordingGfxDevice m_Device;
    ShaderPropertySheet m_Sheet{MemoryLabel::TempAlloc};
    int m_TimeIndex = 0;
};

std::vector<float> Concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const std::vector<float>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
const std::vector<float> kIdentityFloats(kIdentity, kIdentity + 16);
} // namespace

TEST_F(PatchValues, ValuesFollowTheSheetOrTheBuiltinsAndMissingOnesAreZeroOrIdentity)
{
    // A built-in name carries its kind in the tag bits and its table index in the rest, so it
    // needs no lookup by text.
    const int32_t timeName = static_cast<int32_t>(FastPropertyName::kTagVector | static_cast<uint32_t>(m_TimeIndex));
    std::vector<float> scaled = kIdentityFloats;
    scaled[0] = 5;
    struct Case
    {
        const char* what;
        DisplayListPatchKind kind;
        // Holds a position within the kind's range, a built-in index, or -1 to look the value up
        // by name.
        int32_t source;
        const char* name;
        int32_t builtinName; // used when name is null
        uint16_t arraySize;
        std::vector<float> expected;
    };
    // Arrays are clipped or padded to the patch's size: a property {3, 4} gives {3, 4, 0, 0} for
    // size 4 and {3} for size 1. Matrices are padded with identity. Position 40 gives zeros
    // although the name exists, so a bad position is not retried by name. A float patch on a
    // built-in vector takes only x, here 7.
    const Case cases[] = {
        {"float array 4 over a property of 2", kPatchFloat, Position("_PatchPair", kShaderPropFloat), "_PatchPair", 0, 4, {3, 4, 0, 0}},
        {"float array 1 clips a property of 2", kPatchFloat, -1, "_PatchPair", 0, 1, {3}},
        {"float missing", kPatchFloat, -1, "_PatchAbsent", 0, 2, {0, 0}},
        {"float built-in: the vector's x", kPatchFloat, m_TimeIndex, nullptr, timeName, 1, {7}},
        {"vector by name", kPatchVector, -1, "_PatchVector", 0, 1, {1, 2, 3, 4}},
        {"vector by position, array 2", kPatchVector, Position("_PatchVector", kShaderPropVector), "_PatchVector", 0, 2,
         {1, 2, 3, 4, 0, 0, 0, 0}},
        {"vector position past the range", kPatchVector, 40, "_PatchVector", 0, 1, {0, 0, 0, 0}},
        {"vector missing", kPatchVector, -1, "_PatchAbsent", 0, 1, {0, 0, 0, 0}},
        {"vector built-in array 2", kPatchVector, m_TimeIndex, nullptr, timeName, 2, {7, 8, 9, 10, 11, 12, 13, 14}},
        {"matrix by name, array 2", kPatchMatrix, -1, "_PatchMatrix", 0, 2, Concat({scaled, kIdentityFloats})},
        {"matrix missing", kPatchMatrix, -1, "_PatchAbsent", 0, 1, kIdentityFloats},
    };
    for (const Case& c : cases)
    {
        const int32_t name = c.name != nullptr ? ShaderPropertyID(c.name).index : c.builtinName;
        const DisplayListPatch patch{c.source, name, 0, 0, c.arraySize, 0};
        EXPECT_EQ(Evaluate(c.kind, patch, &m_Sheet), c.expected) << c.what;
    }
    // Without a sheet only the built-ins have values.
    EXPECT_EQ(Evaluate(kPatchVector, DisplayListPatch{-1, ShaderPropertyID("_PatchVector").index, 0, 0, 1, 0}, nullptr),
              (std::vector<float>{0, 0, 0, 0}));
    // Without a sheet a matrix still becomes identity and not zeros.
    EXPECT_EQ(Evaluate(kPatchMatrix, DisplayListPatch{-1, ShaderPropertyID("_PatchMatrix").index, 0, 0, 1, 0}, nullptr), kIdentityFloats);
}

TEST_F(PatchValues, TexturesBecomeBindingsAndBuffersTheirIds)
{
    // Texture and buffer patches write integers into the float vector. Copying the bytes gives
    // them back unchanged, where converting by value would turn the bits of 77 into 0.
    const auto words = [](const std::vector<float>& values) {
        std::vector<uint32_t> out(values.size());
        std::memcpy(out.data(), values.data(), values.size() * 4);
        return out;
    };
    // For textures and buffers the source is the offset returned by the Find call, not a position
    // in a kind's range.
    const int32_t texOffset = m_Sheet.FindTexture(ShaderPropertyID("_PatchTex"));
    // The fourth and the last field of the patch, 4 and 3, come out as the first two words,
    // followed by the texture id 77.
    EXPECT_EQ(words(Evaluate(kPatchTexture, DisplayListPatch{texOffset, ShaderPropertyID("_PatchTex").index, 0, 4, 1, 3}, &m_Sheet)),
              (std::vector<uint32_t>{4, 3, 77}));
    // A source of -1 gives no texture even though the sheet holds this name. Buffers differ:
    // below, the same -1 finds 55 by name.
    EXPECT_EQ(words(Evaluate(kPatchTexture, DisplayListPatch{-1, ShaderPropertyID("_PatchTex").index, 0, 4, 1, 3}, &m_Sheet)),
              (std::vector<uint32_t>{0, 0, 0}))
        << "no value: twelve zero bytes";
    int whiteIndex = 0;
    ASSERT_TRUE(FindBuiltinTexture("white", &whiteIndex));
    m_Device.SetBuiltinTexture(whiteIndex, 900, 2);
    const int32_t white = static_cast<int32_t>(FastPropertyName::kTagTexture | static_cast<uint32_t>(whiteIndex));
    // A tagged name makes the source an index into the device's built-in textures, so the id is
    // 900 although a sheet is passed.
    EXPECT_EQ(words(Evaluate(kPatchTexture, DisplayListPatch{whiteIndex, white, 0, 1, 1, 2}, &m_Sheet)),
              (std::vector<uint32_t>{1, 2, 900}));

    const int32_t bufName = ShaderPropertyID("_PatchBuf").index;
    const int32_t bufOffset = m_Sheet.FindBuffer(ShaderPropertyID("_PatchBuf"));
    EXPECT_EQ(words(Evaluate(kPatchBuffer, DisplayListPatch{bufOffset, bufName, 0, 0, 1, 0}, &m_Sheet)), (std::vector<uint32_t>{55}));
    EXPECT_EQ(words(Evaluate(kPatchBuffer, DisplayListPatch{-1, bufName, 0, 0, 1, 0}, &m_Sheet)), (std::vector<uint32_t>{55}));
    EXPECT_EQ(words(Evaluate(kPatchBuffer, DisplayListPatch{-1, ShaderPropertyID("_PatchAbsent").index, 0, 0, 1, 0}, &m_Sheet)),
              (std::vector<uint32_t>{0}));
}
