/*
 * Checks a property sheet that keeps names and descriptors grouped by kind in one list, while the
 * values lie in a byte buffer in the order they were added. A property therefore has two
 * positions, a list index and a byte offset, and the tests go back and forth between them. Values
 * go in through setters and are read back by name, by index or as raw bytes, the last showing what
 * is stored before a getter converts it. Later tests cover colour spaces, capped arrays, textures
 * with their companion vectors, hashes and the serialized form. The dynamic sheet adds pending
 * values, which need a flush, and built-in values, which are applied to a device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"
#include "Tests/Runtime/Materials/ColorSpaceScope.h"

namespace
{
FastPropertyName Id(const char* name)
{
    return ShaderPropertyID(name);
}

// Resolves the name anew on each call, because a list index taken earlier goes stale when a
// property of a preceding kind is inserted. The name must already be a vector in the sheet, as the
// lookup result is passed on unchecked.
Vector4f VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    return sheet.GetVectorAt(sheet.FindPropertyIndex(Id(name), kShaderPropVector));
}

// A tolerance of 0 demands equal components, since EXPECT_NEAR accepts a difference up to and
// including the tolerance.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Bounds, names, descriptors and values of two sheets agree.
void ExpectSameContents(const ShaderPropertySheet& a, const ShaderPropertySheet& b)
{
    for (int k = 0; k <= kShaderPropKindCount; ++k)
        EXPECT_EQ(a.GetKindBegin(static_cast<ShaderPropertyKind>(std::min(k, 4))),
                  b.GetKindBegin(static_cast<ShaderPropertyKind>(std::min(k, 4))));
    // A fatal failure leaves this helper before the loop can index past the end of the shorter
    // sheet. The calling test still goes on.
    ASSERT_EQ(a.GetPropertyCount(), b.GetPropertyCount());
    for (int i = 0; i < a.GetPropertyCount(); ++i)
    {
        EXPECT_EQ(a.GetNameAt(i), b.GetNameAt(i));
        EXPECT_EQ(a.GetDescriptorAt(i), b.GetDescriptorAt(i));
    }
    // The sizes must match first, because the comparison below reads that many bytes from both
    // buffers.
    ASSERT_EQ(a.GetValueSize(), b.GetValueSize());
    // Comparing bytes also compares the layout: sheets holding equal values that were added in a
    // different order would not match.
    EXPECT_EQ(0, std::memcmp(a.GetValueData(), b.GetValueData(), a.GetValueSize()));
}
} // namespace

TEST(ShaderPropertySheet, KindRangesShiftAndOffsetsFollowInsertion)
{
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    // The values take the offsets 0 for _A, 16 for _B, 32 for _M and 96 for _F.
    sheet.SetVector(Id("_A"), Vector4f(1, 2, 3, 4), 0);
    sheet.SetVector(Id("_B"), Vector4f(5, 6, 7, 8), 0);
    sheet.SetMatrix(Id("_M"), Matrix4x4f::identity, 0);
    // Added last but listed first: floats come before vectors, so this insertion moves _A from
    // index 0 to 1, _B to 2 and _M to 3. The byte offsets stay as they were.
    sheet.SetFloat(Id("_F"), 0, 0.5f);
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropVector), 1);
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropVector), 3);
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropMatrix), 3);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.FindFloat(Id("_F")), 16 + 16 + 64) << "values append in insertion order";
    EXPECT_EQ(sheet.FindVector(Id("_B")), 16);
    ExpectVector(VectorOf(sheet, "_B"), Vector4f(5, 6, 7, 8));
    // This takes the list index 0, whereas FindFloat above returned the byte offset 96 for the
    // same property.
    EXPECT_EQ(sheet.GetFloatAt(0), 0.5f);
    EXPECT_EQ(sheet.FindFloat(Id("_A")), -1) << "lookups search their own kind only";
    EXPECT_TRUE(sheet.HasProperty(Id("_M")));

    sheet.SetVector(Id("_A"), Vector4f(9, 9, 9, 9), 0);
    EXPECT_EQ(sheet.GetPropertyCount(), 4) << "an existing name is overwritten in place";
    sheet.SetBuffer(Id("_Buf"), 77, 0);
    // The offset is 100, right behind the float, which shows that overwriting _A took no new
    // space.
    EXPECT_EQ(sheet.FindBuffer(Id("_Buf")), 16 + 16 + 64 + 4);

    sheet.Clear(true);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
    EXPECT_EQ(sheet.FindVector(Id("_A")), -1);
}

TEST(ShaderPropertySheet, GammaColoursAreStoredInTheWorkingSpace)
{
    const Vector4f gamma(1.0f, 0.5f, 0.02f, 0.5f);
    {
        // The colour space has to be set before the writes, since the conversion happens while a
        // value is stored. The block ends this scope before the gamma one below begins.
        ColorSpaceScope linear(kLinearColorSpace);
        ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
        sheet.SetVector(Id("_Color"), gamma, kShaderPropSetGammaColor);
        Vector4f stored;
        // Reads the raw bytes, because GetVectorAt would convert the colour back to gamma and hide
        // what is stored.
        std::memcpy(&stored, sheet.GetValueData() + sheet.FindVector(Id("_Color")), 16);
        // 0.5 follows the power part of the sRGB curve to about 0.214, while 0.02 lies on its
        // straight part and becomes 0.02 / 12.92, about 0.00155. The fourth component is alpha and
        // stays 0.5.
        ExpectVector(stored, Vector4f(1.0f, 0.21404114f, 0.0015479876f, 0.5f));
        // The getter undoes the conversion. The tolerance is wider because the value has been
        // through both curves.
        ExpectVector(VectorOf(sheet, "_Color"), gamma, 1e-5f);

        sheet.SetFloat(Id("_Bright"), kShaderPropSetGammaColor, 2.0f);
        float bright;
        std::memcpy(&bright, sheet.GetValueData() + sheet.FindFloat(Id("_Bright")), 4);
        // Above 1 the expected value is a plain power of 2.2, so 2.0 is stored as about 4.59.
        EXPECT_NEAR(bright, std::pow(2.0f, 2.2f), 1e-5f);

        // A plain float becomes a gamma colour from its first gamma write on.
        sheet.SetFloat(Id("_Plain"), 0, 0.5f);
        sheet.SetFloat(Id("_Plain"), kShaderPropSetGammaColor, 0.5f);
        // This write passes no gamma flag, yet 0.5 must still be stored as about 0.214: the flag
        // stays with the property, not with the single write.
        sheet.SetFloat(Id("_Plain"), 0, 0.5f);
        std::memcpy(&bright, sheet.GetValueData() + sheet.FindFloat(Id("_Plain")), 4);
        EXPECT_NEAR(bright, GammaToLinearSpace(0.5f), 1e-6f);
    }
    {
        ColorSpaceScope gammaSpace(kGammaColorSpace);
        ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
        sheet.SetVector(Id("_Color"), gamma, kShaderPropSetGammaColor);
        Vector4f stored;
        std::memcpy(&stored, sheet.GetValueData() + sheet.FindVector(Id("_Color")), 16);
        // With gamma as the working space there is nothing to convert, so the stored bytes must
        // match exactly.
        ExpectVector(stored, gamma, 0.0f);
    }
}

TEST(ShaderPropertySheet, ArraysAreCappedAndNeverGrown)
{
    LogCapture log;
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    // Each element holds its own index, so a stored value tells which source element it came from.
    std::vector<float> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);

    // A count of zero is refused with -1 and must not leave an empty property behind.
    EXPECT_EQ(sheet.SetArrayProperty(Id("_Weights"), kShaderPropFloat, values.data(), 4, 0), -1);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);

    const int32_t index = sheet.SetArrayProperty(Id("_Weights"), kShaderPropFloat, values.data(), 4, 2000);
    ASSERT_GE(index, 0);
    EXPECT_EQ(log.CountContaining("Property (_Weights) exceeds maximum allowed array size (2000). Cap to (1023).",
                                  kLogTypeWarning),
              1u);
    uint32_t size = 0;
    const float* stored = static_cast<const float*>(sheet.GetArrayAt(index, size));
    EXPECT_EQ(size, 1023u);
    EXPECT_EQ(stored[1022], 1022.0f);
    // 1023 floats of 4 bytes make 4092 bytes, so the cap applies to the storage as well as to the
    // reported size.
    EXPECT_EQ(sheet.GetValueSize(), 1023u * 4);

    std::vector<float> five = {9, 9, 9, 9, 9};
    // A shorter write replaces the first five elements and leaves the rest alone, so element 5
    // keeps its earlier value 5.
    sheet.SetArrayProperty(Id("_Weights"), kShaderPropFloat, five.data(), 4, 5);
    stored = static_cast<const float*>(sheet.GetArrayAt(index, size));
    EXPECT_EQ(stored[4], 9.0f);
    EXPECT_EQ(stored[5], 5.0f);

    // The array now exists, so its own length of 1023 is the limit that applies, and a different
    // warning is logged than on creation.
    sheet.SetArrayProperty(Id("_Weights"), kShaderPropFloat, values.data(), 4, 2000);
    EXPECT_EQ(log.CountContaining("Property (_Weights) exceeds previous array size (2000 vs 1023). Cap to previous size.",
                                  kLogTypeWarning),
              1u);
    EXPECT_EQ(sheet.GetValueSize(), 1023u * 4) << "nothing was written past the array";

    // A plain value holds one element; a longer array is cut to it.
    sheet.SetVector(Id("_One"), Vector4f(0, 0, 0, 0), 0);
    const std::vector<Vector4f> two = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2)};
    // Two vectors are offered, but the property has room for 16 bytes. The second one would run
    // over whatever follows in the buffer.
    sheet.SetArrayProperty(Id("_One"), kShaderPropVector, two.data(), 16, 2);
    ExpectVector(VectorOf(sheet, "_One"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(sheet.GetValueSize(), 1023u * 4 + 16);

    // An element size the kind does not have is refused.
    EXPECT_EQ(sheet.SetArrayProperty(Id("_Weights"), kShaderPropFloat, two.data(), 16, 2), -1);
    // The refused call leaves the buffer at 4092 + 16 = 4108 bytes.
    EXPECT_EQ(sheet.GetValueSize(), 1023u * 4 + 16);

    // Makes room for an array without supplying values. The same cap applies as when an array is
    // created from data.
    const ShaderPropertySlot added = sheet.AddArrayProperty(Id("_Bones"), kShaderPropMatrix, 5000);
    ASSERT_GE(added.index, 0);
    EXPECT_EQ(log.CountContaining("Property (_Bones) exceeds maximum allowed array size (5000). Cap to (1023).",
                                  kLogTypeWarning),
              1u);
    sheet.GetArrayAt(added.index, size);
    EXPECT_EQ(size, 1023u);
    // Adding a name that exists returns its present slot, and the smaller count of 3 is no error.
    EXPECT_EQ(sheet.AddArrayProperty(Id("_Bones"), kShaderPropMatrix, 3).index, added.index);
}

TEST(ShaderPropertySheet, TexturePropertiesCarryCompanions)
{
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(Id("_Cutoff"), 0, 0.5f);
    ShaderTextureDefaultInfo info{"white", 2};
    // Returns the byte offset of the texture entry, not a list index, which is why
    // GetTextureEntryAt takes it directly.
    const int32_t offset = sheet.AddTextureProperty(Id("_MainTex"), &info);
    ASSERT_GE(offset, 0);
    // The entry lies in the value buffer, so the pointer is fetched again after the later writes
    // instead of being kept.
    const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(offset);
    EXPECT_EQ(entry->declaredDimension, 2);
    // The default texture is kept as the index of its interned name, not as text.
    EXPECT_EQ(entry->defaultTextureName, ShaderPropertyID("white").index);
    const char* companions[3] = {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"};
    const Vector4f values[3] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 1, 1), Vector4f(1, 1, 0, 0)};
    for (int i = 0; i < 3; ++i)
    {
        const int32_t index = sheet.FindPropertyIndex(Id(companions[i]), kShaderPropVector);
        // With _Cutoff at index 0 the vector range begins at 1, so the companions sit at 1, 2 and
        // 3 in this order.
        EXPECT_EQ(index, sheet.GetKindBegin(kShaderPropVector) + i) << companions[i];
        EXPECT_NE(sheet.GetDescriptorAt(index) & kShaderPropCompanionFlag, 0u);
        ExpectVector(sheet.GetVectorAt(index), values[i]);
    }
    // Companion indices count from the start of the vector range: _MainTex_ST is 0 here although
    // its list index is 1.
    EXPECT_EQ(entry->scaleOffsetIndex, 0);
    EXPECT_EQ(entry->hdrDecodeIndex, 2);

    // A float added later shifts the vector range; the cached relative indices still hold.
    sheet.SetFloat(Id("_Glossiness"), 0, 1.0f);
    // The first scale is a hair above 1 and the second is exactly 1, so both count as near 1 and
    // are stored as exactly 1. The zero tolerance below proves it.
    const float scale[2] = {1.0000005f, 1.0f};
    const float shift[2] = {0.25f, 0.0f};
    sheet.SetTextureScaleOffsetOnly(Id("_MainTex"), scale, shift);
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), Vector4f(1, 1, 0.25f, 0), 0.0f);
    // Now the second scale is 2, so the first keeps its small excess.
    const float scale2[2] = {1.0000005f, 2.0f};
    sheet.SetTextureScaleOffsetOnly(Id("_MainTex"), scale2, shift);
    EXPECT_EQ(VectorOf(sheet, "_MainTex_ST").x, 1.0000005f) << "no snapping unless both are near 1";
    // Component 3 is the second offset, the w of _MainTex_ST. The other three stay as they are,
    // and x is not snapped again.
    sheet.SetTextureScaleOffsetComponent(Id("_MainTex"), 3, 0.75f);
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), Vector4f(1.0000005f, 2, 0.25f, 0.75f), 0.0f);

    sheet.SetTextureFromID2D(Id("_MainTex"), 42, 256, 128, 1.0f / 256, 1.0f / 128);
    entry = sheet.GetTextureEntryAt(sheet.FindTexture(Id("_MainTex")));
    EXPECT_EQ(entry->textureID, 42u);
    EXPECT_EQ(entry->dimension, 2);
    // The texel size holds the reciprocal width and height first, then the width and height
    // themselves.
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 256, 1.0f / 128, 256, 128));
    // Without texture info the property remains, but its texture ID goes back to 0 and the texel
    // size to all ones.
    sheet.SetTextureWithInfo(Id("_MainTex"), nullptr);
    entry = sheet.GetTextureEntryAt(sheet.FindTexture(Id("_MainTex")));
    EXPECT_EQ(entry->textureID, 0u);
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));

    // SetTextureID adds no companions.
    sheet.SetTextureID(Id("_BumpMap"), 7, 2, 0);
    EXPECT_EQ(sheet.FindVector(Id("_BumpMap_ST")), -1);

    // Copying a texture brings its companions along.
    ShaderPropertySheet copy(MemoryLabel::TempAlloc);
    // The target sheet is empty, so the texture entry and its companions have to be created here
    // before they can take the values.
    copy.CopyTextureFrom(Id("_MainTex"), sheet);
    ExpectVector(VectorOf(copy, "_MainTex_ST"), Vector4f(1.0000005f, 2, 0.25f, 0.75f), 0.0f);
    EXPECT_EQ(copy.GetTextureEntryAt(copy.FindTexture(Id("_MainTex")))->defaultTextureName,
              ShaderPropertyID("white").index);
}

TEST(ShaderPropertySheet, HashesStreamFormAndCopies)
{
    ShaderPropertySheet empty(MemoryLabel::TempAlloc);
    EXPECT_EQ(empty.ComputeHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    ShaderPropertySheet a(MemoryLabel::TempAlloc);
    a.SetFloat(Id("_F"), 0, 1.0f);
    a.SetVector(Id("_V"), Vector4f(1, 2, 3, 4), 0);
    a.AddTextureProperty(Id("_T"), nullptr);
    ShaderPropertySheet b(MemoryLabel::TempAlloc);
    // Reserved space and the passing value 0.0 for _F are differences in history, not in content,
    // so they must not show in the hash.
    b.ReserveProperties(16);
    b.SetFloat(Id("_F"), 0, 0.0f);
    b.SetVector(Id("_V"), Vector4f(1, 2, 3, 4), 0);
    b.AddTextureProperty(Id("_T"), nullptr);
    b.SetFloat(Id("_F"), 0, 1.0f);
    EXPECT_NE(a.ComputeHash(), 0u);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    b.SetFloat(Id("_F"), 0, 2.0f);
    EXPECT_NE(a.ComputeHash(), b.ComputeHash());
    // The layout hash ignores values: _F is 1 in one sheet and 2 in the other, yet the hashes
    // agree.
    EXPECT_EQ(a.GetLayoutHash(), b.GetLayoutHash());

    // WriteSerialized gets a bare pointer and no size, so the buffer must be given its full length
    // beforehand.
    std::vector<uint8_t> stream(a.ComputeSerializedSize());
    a.WriteSerialized(stream.data());
    ShaderPropertySheet read(MemoryLabel::TempAlloc);
    // The sheet may go on using the stream's memory after this call, so the stream has to outlive
    // it or its first growth.
    ASSERT_TRUE(read.ReadSerialized(stream.data(), stream.size()));
    ExpectSameContents(read, a);
    EXPECT_EQ(read.GetHash(), a.GetHash());
    EXPECT_EQ(read.GetLayoutHash(), a.GetLayoutHash());
    // Growing a sheet that reads stream memory copies it out first.
    const std::vector<uint8_t> original = stream;
    read.SetFloat(Id("_Extra"), 0, 3.0f);
    // Overwrites a value that came from the stream. The preceding addition has already moved the
    // values into the sheet's own memory.
    read.SetFloat(Id("_F"), 0, 5.0f);
    EXPECT_EQ(stream, original) << "the stream is left untouched";
    EXPECT_EQ(read.GetFloatAt(read.FindPropertyIndex(Id("_Extra"), kShaderPropFloat)), 3.0f);

    ShaderPropertySheet copied(MemoryLabel::Material, a);
    ExpectSameContents(copied, a);
    EXPECT_EQ(copied.GetHash(), a.GetHash());
    // A copy starts with one reference of its own.
    EXPECT_EQ(copied.GetRefCount(), 1);
}

TEST(ShaderPropertySheet, ReadSerializedRefusesInconsistentStreams)
{
    ShaderPropertySheet a(MemoryLabel::TempAlloc);
    a.SetVector(Id("_V"), Vector4f(1, 2, 3, 4), 0);
    std::vector<uint8_t> stream(a.ComputeSerializedSize());
    a.WriteSerialized(stream.data());

    ShaderPropertySheet read(MemoryLabel::TempAlloc);
    EXPECT_FALSE(read.ReadSerialized(stream.data(), 16)) << "shorter than the header";
    std::vector<uint8_t> badBounds = stream;
    // The stream holds a single property, so a bound of 5 also exceeds the total count.
    badBounds[4] = 5; // b1 beyond b2
    EXPECT_FALSE(read.ReadSerialized(badBounds.data(), badBounds.size()));
    std::vector<uint8_t> badOffset = stream;
    // Behind the first 24 bytes comes the one 4-byte name, then the descriptor. Changing its
    // second byte pushes the offset far beyond the 16 bytes of values.
    badOffset[24 + 4 + 1] = 0x10; // the descriptor's offset points past the values
    EXPECT_FALSE(read.ReadSerialized(badOffset.data(), badOffset.size()));
    // None of the refused streams may leave part of its contents in the sheet.
    EXPECT_EQ(read.GetPropertyCount(), 0);
}

TEST(ShaderPropertySheet, DynamicSheetSortsPendingValuesIntoTheirRanges)
{
    DynamicPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(Id("_F0"), 0, 1.0f);
    sheet.SetVector(Id("_V0"), Vector4f(1, 1, 1, 1), 0);
    sheet.SetTextureID(Id("_T0"), 5, 2, 0);
    // Taken before the flush so that it can be compared with the offset afterwards.
    const int32_t textureOffset = sheet.FindTexture(Id("_T0"));
    EXPECT_FALSE(sheet.HasPendingProperties());

    const float f = 2.0f;
    const Vector4f v1(2, 2, 2, 2), v2(3, 3, 3, 3);
    // The kinds are mixed on purpose: the flush has to sort them by kind while _V1 stays ahead of
    // _V2.
    sheet.AppendPending(Id("_V1"), kShaderPropVector, &v1);
    sheet.AppendPending(Id("_F1"), kShaderPropFloat, &f);
    sheet.AppendPending(Id("_V2"), kShaderPropVector, &v2);
    EXPECT_TRUE(sheet.HasPendingProperties());
    // Each pending value joins the end of its kind's range: _F1 goes behind _F0, and _V1 and _V2
    // go behind _V0.
    sheet.FlushPendingProperties();
    EXPECT_FALSE(sheet.HasPendingProperties());

    const char* expected[] = {"_F0", "_F1", "_V0", "_V1", "_V2", "_T0"};
    ASSERT_EQ(sheet.GetPropertyCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sheet.GetNameAt(i), Id(expected[i])) << i;
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropVector), 2);
    // Two floats and three vectors come first, so the texture moves from index 2 to 5 while its
    // byte offset stays the same.
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropTexture), 5);
    EXPECT_EQ(sheet.FindTexture(Id("_T0")), textureOffset) << "values stay where they are";
    EXPECT_EQ(sheet.GetTextureEntryAt(textureOffset)->textureID, 5u);
    ExpectVector(VectorOf(sheet, "_V2"), v2);
    EXPECT_EQ(sheet.GetFloatAt(1), 2.0f);
}

TEST(ShaderPropertySheet, TextureDimensionMismatchIsReportedAndStoredAnyway)
{
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    ShaderTextureDefaultInfo only2D;
    only2D.declaredDimension = 2;
    const int32_t offset = sheet.AddTextureProperty(Id("_Flat"), &only2D);
    // Without default info no dimension is declared, so the assignment with dimension 4 below
    // passes without a message.
    sheet.AddTextureProperty(Id("_Anything"), nullptr);
    LogCapture log;

    sheet.SetTextureID(Id("_Flat"), 0, 0, 0);
    EXPECT_EQ(log.Count(), 0u) << "no texture and no dimension: nothing to check";
    sheet.SetTextureID(Id("_Flat"), 9, 2, 0);
    sheet.SetTextureID(Id("_Anything"), 9, 4, 0);
    EXPECT_EQ(log.Count(), 0u);

    // Dimension 4 meets a declared 2. The error is a report, not a refusal: the ID, dimension and
    // flag are all stored, as the checks below show.
    sheet.SetTextureID(Id("_Flat"), 7, 4, 3);
    EXPECT_EQ(log.CountContaining("Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match"), 1u);
    const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(offset);
    EXPECT_EQ(entry->textureID, 7u);
    EXPECT_EQ(entry->dimension, 4);
    EXPECT_EQ(entry->textureFlag, 3);
}

TEST(ShaderPropertySheet, DynamicSheetCarriesBuiltinValuesToTheDevice)
{
    DynamicPropertySheet sheet(MemoryLabel::TempAlloc);
    // The query goes through the base type, as code that knows just a ShaderPropertySheet would
    // make it.
    const ShaderPropertySheet& base = sheet;
    EXPECT_FALSE(base.HasBuiltinParameters());
    EXPECT_FALSE(ShaderPropertySheet(MemoryLabel::TempAlloc).HasBuiltinParameters());
    int shAr = -1, shC = -1;
    ASSERT_TRUE(FindBuiltinVector("tavix_SHAr", &shAr));
    ASSERT_TRUE(FindBuiltinVector("tavix_SHC", &shC));
    sheet.SetFloat(Id("_Own"), 0, 1.0f); // ordinary values share the buffer
    sheet.SetBuiltinVector(shAr, Vector4f(1, 2, 3, 4));
    sheet.SetBuiltinVector(shC, Vector4f(5, 6, 7, 8));
    sheet.SetBuiltinVector(shAr, Vector4f(9, 9, 9, 9)); // overwrites
    sheet.SetBuiltinVector(-1, Vector4f(0, 0, 0, 0));    // ignored
    EXPECT_TRUE(base.HasBuiltinParameters());
    // Built-in values are not listed as properties, so _Own is the one counted.
    EXPECT_EQ(sheet.GetPropertyCount(), 1);

    RecordingGfxDevice device;
    sheet.ApplyBuiltinParameters(device);
    EXPECT_EQ(device.GetBuiltinVector(shAr).x, 9.0f);
    EXPECT_EQ(device.GetBuiltinVector(shC).w, 8.0f);

    // Cleared under the entries (the base's Clear): they no longer name a value.
    sheet.Clear(false);
    Vector4f value;
    EXPECT_FALSE(sheet.GetBuiltinVector(shAr, value));
    // The device still holds the 8 from the first apply. Resetting it to 0 makes a wrongly applied
    // old value show up below.
    device.SetBuiltinVector(shC, Vector4f(0, 0, 0, 0));
    sheet.ApplyBuiltinParameters(device);
    EXPECT_EQ(device.GetBuiltinVector(shC).w, 0.0f);
}
