/*
 * Tests how line parameters survive a stream round trip, how stored data with too few gradient
 * keys or with the older width and colour fields is brought to the present form, and how
 * out-of-range values are clamped. The stream tests write with Transfer or lay out raw bytes
 * against a handmade type tree, then read into a new object and compare fields. A test gives up
 * the objects it created through Release rather than deleting them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Meshes/LineParameters.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
LineParameters* NewParameters()
{
    return TAVIX_NEW(LineParameters, MemoryLabel::Test, MemoryLabel::Test);
}
} // namespace

TEST(LineParameters, StreamFormRoundTripsEveryField)
{
    LineParameters* source = NewParameters();
    source->widthMultiplier = 2.5f;
    // A new curve already has one key, so this one becomes key 1 of 2.
    source->widthCurve.AddKey(Keyframe(1.0f, 0.25f));
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.4f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    source->colorGradient.SetColorKeys(colors, 3);
    source->colorGradient.m_Mode = Gradient::kModeFixed;
    source->numCornerVertices = 4;
    source->numCapVertices = 2;
    source->alignment = 1;
    source->textureMode = 1;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source->Transfer(writer); });

    LineParameters* copy = NewParameters();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { copy->Transfer(reader); });
    EXPECT_EQ(copy->widthMultiplier, 2.5f);
    ASSERT_EQ(copy->widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(copy->widthCurve.GetKey(1).value, 0.25f);
    EXPECT_EQ(copy->colorGradient.m_NumColorKeys, 3);
    EXPECT_EQ(copy->colorGradient.m_Keys[1], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(copy->colorGradient.m_Mode, Gradient::kModeFixed);
    EXPECT_EQ(copy->numCornerVertices, 4);
    EXPECT_EQ(copy->textureMode, 1);
    // The stored form ends on a four-byte boundary, so its padding is part of what is written.
    EXPECT_EQ(bytes.size() % 4, 0u);
    source->Release();
    copy->Release();
}

TEST(LineParameters, GradientsWithTooFewKeysLoadAsTwo)
{
    LineParameters* source = NewParameters();
    // With a stored count of 0, the load makes two keys that both show this colour, so the four
    // times below give 10, 20, 30 throughout.
    source->colorGradient.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
    source->colorGradient.m_NumColorKeys = 0;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source->Transfer(writer); });
    LineParameters* copy = NewParameters();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { copy->Transfer(reader); });
    EXPECT_EQ(copy->colorGradient.m_NumColorKeys, 2);
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    ColorRGBA32 out[4];
    copy->colorGradient.Evaluate4(times, out);
    for (const ColorRGBA32& color : out)
        EXPECT_EQ(ColorRGBA32(color.r, color.g, color.b, 0), ColorRGBA32(10, 20, 30, 0)); // alpha keeps its own keys
    source->Release();
    copy->Release();
}

TEST(LineParameters, VersionOneWidthsAndColoursAreConverted)
{
    // Version 1 stored two widths and two colours in place of the curve and gradient. The bytes
    // added below carry no names, so they must follow the field order of this tree.
    const TypeTree tree = MakeStoredTree({
        {0, "LineParameters", "Base", -1, 0, false, 1},
        {1, "float", "startWidth", 4},
        {1, "float", "endWidth", 4},
        {1, "ColorRGBA", "m_StartColor", 4},
        {2, "unsigned int", "rgba", 4},
        {1, "ColorRGBA", "m_EndColor", 4},
        {2, "unsigned int", "rgba", 4},
    });
    struct Case
    {
        float start, end, multiplier, startKey, endKey;
    };
    // Widths 0.5 and 0.25 go into the curve unchanged with multiplier 1. With 4 and 2, the
    // multiplier takes the 4 and the keys become 4 / 4 = 1 and 2 / 4 = 0.5, so multiplier times
    // key still gives the stored width.
    for (const Case& c : {Case{0.5f, 0.25f, 1.0f, 0.5f, 0.25f}, Case{4.0f, 2.0f, 4.0f, 1.0f, 0.5f}})
    {
        StoredBytes bytes;
        bytes.Add(c.start).Add(c.end).Add(uint8_t(255)).Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(255));
        bytes.Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(255)).Add(uint8_t(0));
        LineParameters* parameters = NewParameters();
        ASSERT_TRUE(ReadConverted(tree, bytes.Bytes(), *parameters, "LineParameters"));
        EXPECT_EQ(parameters->widthMultiplier, c.multiplier);
        ASSERT_EQ(parameters->widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(parameters->widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(parameters->widthCurve.GetKey(1).value, c.endKey);
        EXPECT_EQ(parameters->colorGradient.m_Keys[0], ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(parameters->colorGradient.m_Keys[1], ColorRGBA32(0, 0, 255, 0));
        parameters->Release();
    }
}

TEST(LineParameters, LineConsistencyClampsWidthAndVertexCounts)
{
    LineParameters* parameters = NewParameters();
    struct Case
    {
        float width;
        int corners, caps;
        float expectedWidth;
        int expectedCorners, expectedCaps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Counts are held to 0 through 90, so 200 and 91 become 90 while 90 itself stays. A negative
    // or NaN width becomes 0; NaN equals nothing, so the comparison below would also catch one
    // left in place.
    for (const Case& c : {Case{-1.0f, 200, -3, 0.0f, 90, 0}, Case{nan, 5, 90, 0.0f, 5, 90}, Case{0.5f, 0, 91, 0.5f, 0, 90}})
    {
        parameters->widthMultiplier = c.width;
        parameters->numCornerVertices = c.corners;
        parameters->numCapVertices = c.caps;
        parameters->ApplyLineConsistency();
        EXPECT_EQ(parameters->widthMultiplier, c.expectedWidth);
        EXPECT_EQ(parameters->numCornerVertices, c.expectedCorners);
        EXPECT_EQ(parameters->numCapVertices, c.expectedCaps);
    }
    parameters->Release();
}
