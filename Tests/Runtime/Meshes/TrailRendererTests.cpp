/*
 * Builds serialized trail and line parameter data by hand, as a type tree with matching bytes,
 * reads it through the converting reader and checks the resulting fields. One TrailData drives
 * both the tree builder and the byte builder, and ReadTrail joins their results, so the two
 * builders must agree on the order and presence of fields. Many cases run in both byte orders, and
 * version 1 data must also have its old widths and colours converted. The remaining cases check
 * reference counts: who owns the shared parameters and points, and when a write has to make a copy
 * first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
constexpr uint32_t kAlignBytes = kTransferMetaFlagAlignBytes;

// A trail renderer made directly, as the loading code makes one before it reads into it.
class TestTrail : public TrailRenderer
{
public:
    // Tests create this on the stack, so the destructor runs at the end of the enclosing scope.
    // The destruction test depends on that.
    TestTrail() : TrailRenderer(MemoryLabel::Test, kCreateObjectDefault) {}
};

// Stored data of a trail: m_Time, a partial m_Parameters (widthMultiplier only), m_MinVertexDistance,
// m_Autodestruct and, for version 1, the old widths and optionally the five old colours.
struct TrailData
{
    // Left at its defaults, the struct describes version 2 data without the old width and colour
    // fields, so a test sets only what it varies.
    int16_t version = 2;
    float time = 3.0f;
    float widthMultiplier = 1.5f;
    float minVertexDistance = 0.25f;
    bool autodestruct = true;
    bool withWidths = false;
    float startWidth = 0.0f;
    float endWidth = 0.0f;
    // Needs withWidths as well. The tree builder leaves the colours out when there are no widths,
    // while the byte builder would still append their 20 bytes, and tree and data would no longer
    // match.
    bool withColors = false;
    uint8_t colors[5][4] = {};
};

// A node gives its depth, type, name and byte size, with -1 where the size is not fixed, then
// optional flags, an array marker and a version. The root carries data.version, which decides
// whether the old fields are converted. Under m_Parameters only widthMultiplier is described, so
// the other line settings count as missing from the data.
TypeTree MakeTrailTree(const TrailData& data)
{
    if (!data.withWidths)
    {
        return MakeStoredTree({
            {0, "TrailRenderer", "Base", -1, 0, false, data.version},
            {1, "float", "m_Time", 4},
            {1, "LineParameters", "m_Parameters", -1, 0, false, 2},
            {2, "float", "widthMultiplier", 4},
            {1, "float", "m_MinVertexDistance", 4},
            {1, "bool", "m_Autodestruct", 1, kAlignBytes},
        });
    }
    if (!data.withColors)
    {
        return MakeStoredTree({
            {0, "TrailRenderer", "Base", -1, 0, false, data.version},
            {1, "float", "m_Time", 4},
            {1, "LineParameters", "m_Parameters", -1, 0, false, 2},
            {2, "float", "widthMultiplier", 4},
            {1, "float", "m_MinVertexDistance", 4},
            {1, "bool", "m_Autodestruct", 1, kAlignBytes},
            {1, "float", "m_StartWidth", 4},
            {1, "float", "m_EndWidth", 4},
        });
    }
    // The fullest layout. The colours are a 20-byte struct of five 4-byte entries, each wrapping
    // one packed integer, and they come after the widths just as the bytes do.
    return MakeStoredTree({
        {0, "TrailRenderer", "Base", -1, 0, false, data.version},
        {1, "float", "m_Time", 4},
        {1, "LineParameters", "m_Parameters", -1, 0, false, 2},
        {2, "float", "widthMultiplier", 4},
        {1, "float", "m_MinVertexDistance", 4},
        {1, "bool", "m_Autodestruct", 1, kAlignBytes},
        {1, "float", "m_StartWidth", 4},
        {1, "float", "m_EndWidth", 4},
        {1, "DeprecatedColors", "m_Colors", 20},
        {2, "ColorRGBA", "m_Color[0]", 4, 0, false, 2},
        {3, "unsigned int", "rgba", 4},
        {2, "ColorRGBA", "m_Color[1]", 4, 0, false, 2},
        {3, "unsigned int", "rgba", 4},
        {2, "ColorRGBA", "m_Color[2]", 4, 0, false, 2},
        {3, "unsigned int", "rgba", 4},
        {2, "ColorRGBA", "m_Color[3]", 4, 0, false, 2},
        {3, "unsigned int", "rgba", 4},
        {2, "ColorRGBA", "m_Color[4]", 4, 0, false, 2},
        {3, "unsigned int", "rgba", 4},
    });
}

// Writes values in exactly the order of the tree's nodes. Three floats and the bool make 13 bytes,
// and the alignment pads them to 16, which matches the align flag on m_Autodestruct.
std::vector<uint8_t> MakeTrailBytes(const TrailData& data, bool reversed)
{
    StoredBytes bytes(reversed);
    bytes.Add(data.time).Add(data.widthMultiplier).Add(data.minVertexDistance);
    bytes.Add<uint8_t>(data.autodestruct ? 1 : 0).AlignTo4();
    if (data.withWidths)
        bytes.Add(data.startWidth).Add(data.endWidth);
    if (data.withColors)
    {
        // The packed colours are bytes r, g, b, a in either byte order.
        for (const auto& color : data.colors)
        {
            // Channels are added one byte at a time, so reversal cannot reorder them, although the
            // tree calls the value an unsigned int. A reader that swapped it like an ordinary
            // integer would turn 0, 255, 0, 204 into 204, 0, 255, 0.
            for (uint8_t channel : color)
                bytes.Add(channel);
        }
    }
    return bytes.Bytes();
}

// The same reversed value shapes the bytes and sets the swap flag; if the two disagreed, every
// float would be read wrongly. Returns the reader's result, which callers assert before looking at
// fields.
bool ReadTrail(TrailRenderer& trail, const TrailData& data, bool reversed = false)
{
    const TypeTree tree = MakeTrailTree(data);
    return ReadConverted(tree, MakeTrailBytes(data, reversed), trail, "TrailRenderer",
                         reversed ? kTransferSwapEndianess : 0);
}

// Checks a two-key curve running from time 0 to time 1, flat on its outer sides. The slopes
// between the keys are not checked. The assert on the key count guards GetKey(1), but a failure
// leaves only this helper and the calling test carries on.
void ExpectWidthKeys(const LineParameters& parameters, float start, float end)
{
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(parameters.widthCurve.GetKey(0).value, start);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(parameters.widthCurve.GetKey(1).time, 1.0f);
    EXPECT_FLOAT_EQ(parameters.widthCurve.GetKey(1).value, end);
    EXPECT_EQ(parameters.widthCurve.GetKey(1).outSlope, 0.0f);
}
} // namespace

TEST(TrailRenderer, ReadsItsFieldsAndKeepsMissingOnes)
{
    for (bool reversed : {false, true})
    {
        TestTrail trail;
        trail.GetParameters()->numCapVertices = 7; // not stored: kept
        TrailData data;
        ASSERT_TRUE(ReadTrail(trail, data, reversed)) << reversed;
        EXPECT_EQ(trail.m_Time, 3.0f) << reversed;
        EXPECT_EQ(trail.m_MinVertexDistance, 0.25f) << reversed;
        EXPECT_TRUE(trail.m_Autodestruct) << reversed;
        EXPECT_EQ(trail.GetParameters()->widthMultiplier, 1.5f) << reversed;
        EXPECT_EQ(trail.GetParameters()->numCapVertices, 7) << reversed;
        // Version 2: the reset width curve is untouched.
        ASSERT_EQ(trail.GetParameters()->widthCurve.GetKeyCount(), 1);
        EXPECT_EQ(trail.GetParameters()->widthCurve.GetKey(0).value, 1.0f);
    }
}

TEST(TrailRenderer, AutodestructOffClearsTheHadPointsFlag)
{
    // The flag is set before the read in both rounds, so it can end up false only if the read
    // itself clears it. With autodestruct on, it has to survive.
    for (bool autodestruct : {false, true})
    {
        TestTrail trail;
        trail.SetHadPoints(true);
        TrailData data;
        data.autodestruct = autodestruct;
        ASSERT_TRUE(ReadTrail(trail, data));
        EXPECT_EQ(trail.GetHadPoints(), autodestruct);
    }
}

TEST(TrailRenderer, Version1WidthsBecomeMultiplierAndCurve)
{
    struct Case
    {
        float start;
        float end;
        float multiplier;
        float startKey;
        float endKey;
    };
    // In these rows the multiplier is the larger of the two widths, but at least 1, and each key
    // is its width divided by that multiplier. Widths 0.5 and 4 give multiplier 4 and keys 0.125
    // and 1. Widths 0.5 and 0.25 keep multiplier 1, so the keys equal the widths. The floor of 1
    // also avoids dividing by zero when both widths are 0.
    const Case cases[] = {
        {2.0f, 0.5f, 2.0f, 1.0f, 0.25f},
        {0.5f, 0.25f, 1.0f, 0.5f, 0.25f},
        {0.5f, 4.0f, 4.0f, 0.125f, 1.0f},
        {3.0f, 3.0f, 3.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        for (bool reversed : {false, true})
        {
            TestTrail trail;
            TrailData data;
            data.version = 1;
            data.withWidths = true;
            data.startWidth = c.start;
            data.endWidth = c.end;
            ASSERT_TRUE(ReadTrail(trail, data, reversed));
            // The data also stores a widthMultiplier of 1.5, the TrailData default. No row expects
            // that value, so the conversion has to replace it.
            EXPECT_EQ(trail.GetParameters()->widthMultiplier, c.multiplier) << c.start << ", " << c.end;
            ExpectWidthKeys(*trail.GetParameters(), c.startKey, c.endKey);
        }
    }
}

TEST(TrailRenderer, Version1ColoursBecomeFiveGradientKeys)
{
    for (bool reversed : {false, true})
    {
        TestTrail trail;
        TrailData data;
        data.version = 1;
        // The widths are needed for the colours to appear in the tree at all.
        data.withWidths = true;
        data.startWidth = 1.0f;
        data.endWidth = 1.0f;
        data.withColors = true;
        const uint8_t colors[5][4] = {{255, 0, 0, 255}, {0, 255, 0, 204}, {0, 0, 255, 153}, {51, 102, 153, 102}, {0, 0, 0, 0}};
        std::memcpy(data.colors, colors, sizeof(colors));
        ASSERT_TRUE(ReadTrail(trail, data, reversed));

        const Gradient& gradient = trail.GetParameters()->colorGradient;
        ASSERT_EQ(gradient.m_NumColorKeys, 5) << reversed;
        ASSERT_EQ(gradient.m_NumAlphaKeys, 5) << reversed;
        // Five keys spread evenly over 0 to 65535 lie 16383.75 apart. The inner times are
        // therefore fractions before conversion, and the checks below allow a difference of 1 for
        // rounding or truncation.
        const uint16_t times[5] = {0, 16384, 32768, 49151, 65535};
        for (int i = 0; i < 5; ++i)
        {
            // Colour and alpha come from the same stored entry, so key i has to match row i in all
            // four channels.
            EXPECT_EQ(gradient.m_Keys[i].r, colors[i][0]) << reversed << " key " << i;
            EXPECT_EQ(gradient.m_Keys[i].g, colors[i][1]) << reversed << " key " << i;
            EXPECT_EQ(gradient.m_Keys[i].b, colors[i][2]) << reversed << " key " << i;
            EXPECT_EQ(gradient.m_Keys[i].a, colors[i][3]) << reversed << " key " << i;
            EXPECT_NEAR(gradient.m_ColorTimes[i], times[i], 1) << i;
            EXPECT_NEAR(gradient.m_AlphaTimes[i], times[i], 1) << i;
        }
    }
}

TEST(TrailRenderer, Version2DataIsNotUpgradedEvenWithOldFields)
{
    TestTrail trail;
    TrailData data;
    // The version decides, not the presence of the old fields. If widths 3 and 2 were converted
    // here, the multiplier would become 3 and the curve would have two keys.
    data.version = 2;
    data.withWidths = true;
    data.startWidth = 3.0f;
    data.endWidth = 2.0f;
    ASSERT_TRUE(ReadTrail(trail, data));
    EXPECT_EQ(trail.GetParameters()->widthMultiplier, 1.5f);
    ASSERT_EQ(trail.GetParameters()->widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(trail.GetParameters()->widthCurve.GetKey(0).value, 1.0f);
}

TEST(TrailRenderer, SharedParametersAreCopiedBeforeReading)
{
    TestTrail trail;
    LineParameters* shared = trail.GetParameters();
    // This second reference forces the read to copy, and it also keeps the pointer valid once the
    // trail has moved on to its own copy.
    shared->Retain(); // a render job still holds them
    TrailData data;
    data.widthMultiplier = 4.0f;
    ASSERT_TRUE(ReadTrail(trail, data));
    EXPECT_NE(trail.GetParameters(), shared);
    EXPECT_EQ(trail.GetParameters()->widthMultiplier, 4.0f);
    // The holder still sees the value from before the read, so nothing was written into the shared
    // object.
    EXPECT_EQ(shared->widthMultiplier, 1.0f);
    // The trail gave up its reference when it switched to the copy. The one left belongs to this
    // test, and the Release below ends it.
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
}

// Destruction drops the trail's own references: a holder taken before is left as the only owner.
// (Allocation counts cannot show it: the label's allocator is shared with threads the process starts.)
TEST(TrailRenderer, DestructionReleasesParametersAndPoints)
{
    LineParameters* heldParameters = nullptr;
    TrailRenderer::TrailPoints* heldPoints = nullptr;
    {
        TestTrail trail;
        trail.GetPoints()->points.push_back(TrailRenderer::TrailPoint{Vector3f(1.0f, 2.0f, 3.0f), 0.5f});
        heldParameters = trail.GetParameters();
        // Both holders must be retained while the trail is alive. Without that, its destructor
        // would drop the last references and the checks after the scope would read freed memory.
        heldParameters->Retain();
        heldPoints = trail.GetPoints();
        heldPoints->Retain();
        EXPECT_EQ(heldParameters->GetRefCount(), 2);
        EXPECT_EQ(heldPoints->GetRefCount(), 2);
    }
    EXPECT_EQ(heldParameters->GetRefCount(), 1);
    EXPECT_EQ(heldPoints->GetRefCount(), 1);
    // The point outlives the trail, so destruction released the trail's reference and did not
    // clear the shared contents.
    EXPECT_EQ(heldPoints->points.size(), 1u);
    heldParameters->Release();
    heldPoints->Release();
}

// Unshare returns the same object to a sole owner. When the object is shared, it gives up one
// reference on it and returns a copy with a count of 1, so the caller must go on with the returned
// pointer.
TEST(LineParameters, UnshareCopiesOnlyWhenShared)
{
    LineParameters* alone = TAVIX_NEW(LineParameters, MemoryLabel::Test, MemoryLabel::Test);
    EXPECT_EQ(alone->Unshare(), alone);

    alone->widthMultiplier = 3.0f;
    alone->numCornerVertices = 4;
    alone->widthCurve.AddKey(Keyframe(1.0f, 0.5f));
    // The count is now 2, which makes the next Unshare copy. Afterwards both objects stand at 1,
    // and each needs its own Release at the end.
    alone->Retain();
    LineParameters* copy = alone->Unshare();
    ASSERT_NE(copy, alone);
    EXPECT_EQ(alone->GetRefCount(), 1);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetLabel(), MemoryLabel::Test);
    EXPECT_EQ(copy->widthMultiplier, 3.0f);
    EXPECT_EQ(copy->numCornerVertices, 4);
    // One key from construction and one added above.
    ASSERT_EQ(copy->widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(copy->widthCurve.GetKey(1).value, 0.5f);
    // Adding a key to the copy must leave the original at two keys, which shows that the curves do
    // not share key storage.
    copy->widthCurve.AddKey(Keyframe(2.0f, 0.0f));
    EXPECT_EQ(alone->widthCurve.GetKeyCount(), 2);
    copy->Release();
    alone->Release();
}

namespace
{
// The stored tree of LineParameters with every field: a curve of Keyframes and a full Gradient.
TypeTree MakeLineParametersTree()
{
    // The curve's keys are stored as an array: a count, then elements of 16 bytes, four floats
    // each. The repetitive gradient nodes are appended in loops below, so the list is a vector
    // that grows.
    std::vector<StoredNode> nodes = {
        {0, "LineParameters", "Base", -1, 0, false, 2},
        {1, "float", "widthMultiplier", 4},
        {1, "AnimationCurve", "widthCurve", -1},
        {2, "vector", "m_Curve", -1},
        {3, "Array", "Array", -1, 0, true},
        {4, "int", "size", 4},
        {4, "Keyframe", "data", 16},
        {5, "float", "time", 4},
        {5, "float", "value", 4},
        {5, "float", "inSlope", 4},
        {5, "float", "outSlope", 4},
        {2, "int", "m_PreInfinity", 4},
        {2, "int", "m_PostInfinity", 4},
        {2, "int", "m_RotationOrder", 4},
        {1, "Gradient", "colorGradient", -1, kTransferMetaFlagAnyChildUsesAlignBytes},
    };
    static const char* const kKeyNames[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimes[] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    // The order is part of the layout: eight colours, then eight colour times, then eight alpha
    // times. All eight slots are stored, however many keys are in use.
    for (const char* name : kKeyNames)
    {
        nodes.push_back({2, "ColorRGBA", name, 4, 1, false, 2});
        nodes.push_back({3, "unsigned int", "rgba", 4});
    }
    for (const char* name : kColorTimes)
        nodes.push_back({2, "UInt16", name, 2});
    for (const char* name : kAlphaTimes)
        nodes.push_back({2, "UInt16", name, 2});
    nodes.push_back({2, "int", "m_Mode", 4});
    nodes.push_back({2, "UInt8", "m_NumColorKeys", 1});
    // The align flag pads the two count bytes to a 4-byte boundary, so that the integers after
    // them start aligned. The test data has to call AlignTo4 at the same place.
    nodes.push_back({2, "UInt8", "m_NumAlphaKeys", 1, kAlignBytes});
    for (const char* name : {"numCornerVertices", "numCapVertices", "alignment", "textureMode"})
        nodes.push_back({1, "int", name, 4});

    return MakeStoredTreeFrom(nodes);
}
} // namespace

TEST(LineParameters, TypeTreeReadFillsCurveGradientAndSettings)
{
    for (bool reversed : {false, true})
    {
        StoredBytes bytes(reversed);
        bytes.Add(2.5f);
        // The count of 2 is followed by the keys as time, value, inSlope and outSlope: first 0, 1,
        // 0, 0 and then 1, 0.5, -0.5, -0.25. The second key has four different values, so swapped
        // fields would show.
        bytes.Add<int32_t>(2).Add(0.0f).Add(1.0f).Add(0.0f).Add(0.0f).Add(1.0f).Add(0.5f).Add(-0.5f).Add(-0.25f);
        bytes.Add<int32_t>(0).Add<int32_t>(1).Add<int32_t>(4);
        // Keys: bytes r, g, b, a in every byte order.
        for (int i = 0; i < 8; ++i)
        {
            // Each channel value depends on the key's index, so a shifted or swapped read is
            // noticed. Key 2 holds 20, 21, 22 and 202.
            for (uint8_t channel : {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(10 * i + 1), static_cast<uint8_t>(10 * i + 2),
                                    static_cast<uint8_t>(200 + i)})
                bytes.Add(channel);
        }
        // Only the first three times matter, as the colour key count stored below is 3. The zeros
        // fill the unused slots.
        for (uint16_t time : {0, 30000, 65535, 0, 0, 0, 0, 0})
            bytes.Add(time);
        for (uint16_t time : {0, 65535, 0, 0, 0, 0, 0, 0})
            bytes.Add(time);
        // Mode 1, three colour keys and one alpha key. The two counts end at byte 122 of the data,
        // and the alignment moves on to 124.
        bytes.Add<int32_t>(1).Add<uint8_t>(3).Add<uint8_t>(1).AlignTo4(); // one alpha key: completed to two
        bytes.Add<int32_t>(5).Add<int32_t>(6).Add<int32_t>(1).Add<int32_t>(1);

        // A new object for each byte order, so values from the first round cannot hide a failed
        // read in the second.
        LineParameters parameters(MemoryLabel::Test);
        const TypeTree tree = MakeLineParametersTree();
        ASSERT_TRUE(ReadConverted(tree, bytes.Bytes(), parameters, "LineParameters", reversed ? kTransferSwapEndianess : 0));

        EXPECT_EQ(parameters.widthMultiplier, 2.5f) << reversed;
        // A newly made curve has one key, so a count of 2 shows that the stored keys replaced it
        // and were not appended.
        ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2) << reversed;
        EXPECT_EQ(parameters.widthCurve.GetKey(1).time, 1.0f);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).value, 0.5f);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).inSlope, -0.5f);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).outSlope, -0.25f);
        EXPECT_EQ(parameters.widthCurve.m_PreInfinity, 0);
        EXPECT_EQ(parameters.widthCurve.m_PostInfinity, 1);
        EXPECT_EQ(parameters.widthCurve.m_RotationOrder, 4);
        // The curve evaluates the keys read, not a cache of the reset curve.
        EXPECT_FLOAT_EQ(parameters.widthCurve.EvaluateClamp(1.0f), 0.5f);

        const Gradient& gradient = parameters.colorGradient;
        EXPECT_EQ(gradient.m_Mode, 1);
        EXPECT_EQ(gradient.m_NumColorKeys, 3);
        // Differs from the stored count of 1 because the read fills in the missing alpha key.
        EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
        EXPECT_EQ(gradient.m_Keys[2].r, 20) << reversed;
        EXPECT_EQ(gradient.m_Keys[2].g, 21) << reversed;
        EXPECT_EQ(gradient.m_Keys[2].b, 22) << reversed;
        // Alpha is checked on key 0, since only one alpha key was stored as in use.
        EXPECT_EQ(gradient.m_Keys[0].a, 200) << reversed;
        EXPECT_EQ(gradient.m_ColorTimes[1], 30000);
        EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);
        EXPECT_EQ(parameters.numCornerVertices, 5);
        EXPECT_EQ(parameters.numCapVertices, 6);
        EXPECT_EQ(parameters.alignment, 1);
        EXPECT_EQ(parameters.textureMode, 1);
    }
}
