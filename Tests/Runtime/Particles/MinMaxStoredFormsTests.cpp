/*
 * Writes curves and gradients through the binary stream and through JSON, reads them back and
 * checks the values along with the state that reading must rebuild. The polynomial cache is
 * derived from the keys, so a reader has to refresh it once all fields are in. Older gradient
 * layouts are fed in as raw bytes with a type tree that describes them, which makes the reader
 * convert their colours.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Tests/Common/JsonRoundTrip.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// The cache is deliberately not updated here, so a valid flag on a copy can only come from the
// reader. The min curve keeps its default.
MinMaxCurve MakeRandomCurves()
{
    MinMaxCurve curve;
    curve.scalar = 4.0f;
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 2.0f), Keyframe(1.0f, 1.0f)};
    curve.maxCurve.Assign(keys, keys + 3);
    return curve;
}
} // namespace

TEST(MinMaxStoredForms, CurveReadersRebuildTheCache)
{
    MinMaxCurve source = MakeRandomCurves();
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source.Transfer(writer); });
    // The mode takes two bytes, so the stream has to pad to reach a multiple of four.
    EXPECT_EQ(bytes.size() % 4, 0u);
    MinMaxCurve streamed;
    EXPECT_FALSE(streamed.cacheValid);
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { streamed.Transfer(reader); });

    MinMaxCurve fromJson;
    const std::string text = JsonRoundTrip(source, fromJson);
    EXPECT_NE(text.find("\"minMaxState\""), std::string::npos) << text;
    for (const MinMaxCurve* copy : {&streamed, &fromJson})
    {
        EXPECT_TRUE(copy->cacheValid);
        EXPECT_EQ(copy->scalar, 4.0f);
        EXPECT_EQ(copy->minMaxState, kMinMaxCurveRandomBetweenTwoCurves);
        ASSERT_EQ(copy->maxCurve.GetKeyCount(), 3);
        // The split is the time of the middle key, which shows that the cache was built from the
        // keys just read and is no longer the default one.
        EXPECT_EQ(copy->polynomialCaches[0].splitTime, 0.5f);
        // Cache 1 holds the min curve (flat 0) scaled.
        EXPECT_FLOAT_EQ(copy->Evaluate(0.5f, 1.0f), 8.0f);
        EXPECT_FLOAT_EQ(copy->Evaluate(0.5f, 0.0f), 0.0f);
    }

    // A curve the cached form cannot hold reads back with the flag clear.
    const Keyframe late[2] = {Keyframe(0.2f, 1.0f), Keyframe(0.8f, 3.0f)};
    // The keys run from 0.2 to 0.8 and miss both ends of the unit range, so the cached form
    // refuses them.
    source.maxCurve.Assign(late, late + 2);
    MinMaxCurve uncached;
    JsonRoundTrip(source, uncached);
    EXPECT_FALSE(uncached.cacheValid);
}

// Each byte is divided by 255 when written and has to be rounded when read. Truncating could lose
// a step wherever the product falls just below a whole number.
TEST(MinMaxStoredForms, GradientColoursStoreAsUnitFloatsAndRoundOnRead)
{
    MinMaxGradient source;
    source.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    source.minColor = ColorRGBA32(255, 128, 0, 255);
    source.maxColor = ColorRGBA32(1, 2, 3, 4);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source.Transfer(writer); });
    MinMaxGradient streamed;
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { streamed.Transfer(reader); });
    MinMaxGradient fromJson;
    const std::string text = JsonRoundTrip(source, fromJson);
    for (const MinMaxGradient* copy : {&streamed, &fromJson})
    {
        EXPECT_EQ(copy->minColor.GetUInt32(), ColorRGBA32(255, 128, 0, 255).GetUInt32());
        EXPECT_EQ(copy->maxColor.GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
        EXPECT_EQ(copy->minMaxState, kMinMaxGradientRandomBetweenTwoColors);
    }
    EXPECT_NE(text.find("\"minColor\""), std::string::npos) << text;
}

TEST(MinMaxStoredForms, GradientVersionsReadTheirColourForms)
{
    StoredBytes floats;
    // Eight floats for the two colours, then the mode, then two bytes of padding that the tree
    // does not list as a field. On reading, 0.5 * 255 = 127.5 becomes 128 and 0.2 * 255 becomes
    // 51.
    floats.Add(1.0f).Add(0.5f).Add(0.0f).Add(1.0f).Add(2.0f).Add(-1.0f).Add(0.2f).Add(0.0f).Add(int16_t(2)).Add(int16_t(0));
    // Each row starts with its depth in the tree, so the four floats at depth 2 belong to the
    // colour above them. The last number of the root row is the stored version.
    const TypeTree version2 = MakeStoredTree({
        {0, "MinMaxGradient", "Base", -1, 0, false, 2},
        {1, "ColorRGBA", "minColor", 16},
        {2, "float", "r", 4}, {2, "float", "g", 4}, {2, "float", "b", 4}, {2, "float", "a", 4},
        {1, "ColorRGBA", "maxColor", 16},
        {2, "float", "r", 4}, {2, "float", "g", 4}, {2, "float", "b", 4}, {2, "float", "a", 4},
        {1, "SInt16", "minMaxState", 2, 0x4000},
    });
    MinMaxGradient fromFloats;
    ASSERT_TRUE(ReadConverted(version2, floats.Bytes(), fromFloats, "MinMaxGradient"));
    EXPECT_EQ(fromFloats.minColor.GetUInt32(), ColorRGBA32(255, 128, 0, 255).GetUInt32());
    // Out-of-range channels clamp.
    EXPECT_EQ(fromFloats.maxColor.GetUInt32(), ColorRGBA32(255, 0, 51, 0).GetUInt32());
    EXPECT_EQ(fromFloats.minMaxState, 2);

    StoredBytes packed;
    // In version 1 a colour is a single four-byte entry, yet its bytes are taken in the order red,
    // green, blue, alpha: 12 is red and 78 is alpha.
    packed.Add(uint8_t(12)).Add(uint8_t(34)).Add(uint8_t(56)).Add(uint8_t(78));
    packed.Add(uint8_t(1)).Add(uint8_t(255)).Add(uint8_t(0)).Add(uint8_t(9)).Add(int16_t(3)).Add(int16_t(0));
    const TypeTree version1 = MakeStoredTree({
        {0, "MinMaxGradient", "Base", -1, 0, false, 1},
        {1, "ColorRGBA", "minColor", 4},
        {2, "unsigned int", "rgba", 4},
        {1, "ColorRGBA", "maxColor", 4},
        {2, "unsigned int", "rgba", 4},
        {1, "SInt16", "minMaxState", 2, 0x4000},
    });
    MinMaxGradient fromPacked;
    ASSERT_TRUE(ReadConverted(version1, packed.Bytes(), fromPacked, "MinMaxGradient"));
    EXPECT_EQ(fromPacked.minColor.GetUInt32(), ColorRGBA32(12, 34, 56, 78).GetUInt32());
    EXPECT_EQ(fromPacked.maxColor.GetUInt32(), ColorRGBA32(1, 255, 0, 9).GetUInt32());
    EXPECT_EQ(fromPacked.minMaxState, 3);
}

// One bad key has a NaN time and the other an infinite value; either is enough for the reader to
// drop the key.
TEST(MinMaxStoredForms, ReadKeysDropNonFiniteOnesAndSortTheRest)
{
    MinMaxCurve source;
    source.minMaxState = kMinMaxCurveCurve;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Keyframe keys[4] = {Keyframe(1.0f, 3.0f), Keyframe(nan, 9.0f), Keyframe(0.0f, 1.0f), Keyframe(0.5f, std::numeric_limits<float>::infinity())};
    // Stored as they came, out of order and with bad keys; the writer does not repair.
    source.maxCurve.GetKeyArray().assign(keys, keys + 4);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source.Transfer(writer); });
    MinMaxCurve streamed;
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { streamed.Transfer(reader); });
    // The keys at 1.0 and 0.0 remain, and sorting puts 0.0 first. Cleaning has to come before the
    // cache is rebuilt, because only the sorted pair spans the unit range and fits the cached
    // form.
    ASSERT_EQ(streamed.maxCurve.GetKeyCount(), 2);
    EXPECT_EQ(streamed.maxCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(streamed.maxCurve.GetKey(1).time, 1.0f);
    EXPECT_TRUE(streamed.cacheValid);
    EXPECT_FLOAT_EQ(streamed.Evaluate(1.0f, 0.0f), 3.0f);
}
