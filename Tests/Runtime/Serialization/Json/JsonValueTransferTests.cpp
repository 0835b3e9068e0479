/*
 * Checks how engine value types turn into JSON text and back, each stored as the single member
 * "v". The tests compare written text exactly, read hand-written text into objects that already
 * hold values, or send a value through RoundTrip and compare what returns. Starting from filled
 * objects lets a test tell a member that was read from one that was left alone. References travel
 * as instance ids, or as file places once OneObjectPersistence has registered itself as the
 * persistent manager.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Runtime/Serialization/Json/JsonTestSupport.h"

namespace
{
Keyframe MakeKey(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Gives each of the 16 elements its own value, from -3.0 at index 0 to 19.5 at index 15, so an
// element stored in the wrong place is noticed. Multiples of 1.5 are exact in binary, which suits
// the byte comparison in the round-trip test.
Matrix4x4f MakeMatrix()
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i) * 1.5f - 3.0f;
    return matrix;
}

GUIStyle MakeStyle()
{
    GUIStyle style;
    style.m_Name = "button";
    GUIStyleState* states[] = {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    // State 3, for example, gets background 103 and colour (0.75, 0.5, 0.625, 0.75). Red passes
    // 1.0 from state 5 on and reaches 1.75, so a transfer that clamped colours would fail the
    // comparison.
    for (int i = 0; i < 8; ++i)
    {
        states[i]->m_Background = 100 + i;
        states[i]->m_TextColor = ColorRGBAf(0.25f * i, 0.5f, 1.0f - 0.125f * i, 0.75f);
    }
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    for (int i = 0; i < 4; ++i)
        *offsets[i] = RectOffset{i, i + 10, -i, i * 3};
    style.m_Font = -24;
    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5f, -2.5f);
    style.m_FixedWidth = 120.0f;
    style.m_FixedHeight = 30.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

void ExpectSameState(const GUIStyleState& a, const GUIStyleState& b)
{
    EXPECT_EQ(a.m_Background, b.m_Background);
    EXPECT_EQ(a.m_TextColor, b.m_TextColor);
}

// Compares member by member, so a failure names the member that differs. m_ClipOffset is left out
// because the JSON does not carry it. A member newly added to the JSON needs a line here, or its
// loss goes unnoticed.
void ExpectSameStyle(const GUIStyle& a, const GUIStyle& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    ExpectSameState(a.m_Normal, b.m_Normal);
    ExpectSameState(a.m_Hover, b.m_Hover);
    ExpectSameState(a.m_Active, b.m_Active);
    ExpectSameState(a.m_Focused, b.m_Focused);
    ExpectSameState(a.m_OnNormal, b.m_OnNormal);
    ExpectSameState(a.m_OnHover, b.m_OnHover);
    ExpectSameState(a.m_OnActive, b.m_OnActive);
    ExpectSameState(a.m_OnFocused, b.m_OnFocused);
    EXPECT_EQ(a.m_Border, b.m_Border);
    EXPECT_EQ(a.m_Margin, b.m_Margin);
    EXPECT_EQ(a.m_Padding, b.m_Padding);
    EXPECT_EQ(a.m_Overflow, b.m_Overflow);
    EXPECT_EQ(a.m_Font, b.m_Font);
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_FontStyle, b.m_FontStyle);
    EXPECT_EQ(a.m_Alignment, b.m_Alignment);
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
    EXPECT_EQ(a.m_RichText, b.m_RichText);
    EXPECT_EQ(a.m_TextClipping, b.m_TextClipping);
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
    EXPECT_EQ(a.m_ContentOffset, b.m_ContentOffset);
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
    EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight);
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
}

// A persistence layer that knows one object: instance id 40 is (file 2, path 9000000000).
class OneObjectPersistence : public PersistentManager
{
public:
    // Registers the object as the persistent manager for as long as it lives. The destructor sets
    // the manager to null and does not bring back an earlier one.
    OneObjectPersistence() { SetPersistentManager(this); }
    ~OneObjectPersistence() { SetPersistentManager(nullptr); }

    void MakeObjectUnpersistent(int, int) override {}
    Object* FindOrLoadObject(int) override { return nullptr; }
    Object* FindOrLoadObjectThreadSafe(int) override { return nullptr; }
    Object* FindLoadedNotIntegrated(int) override { return nullptr; }
    bool IsObjectAvailableInFile(int) override { return false; }
    void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID) override
    {
        // The path id does not fit in 32 bits, so the pair matches only if the JSON carries the
        // full 64-bit number. Any other pair yields id 0, the null reference.
        instanceID = identifier.fileID == 2 && identifier.pathID == 9000000000 ? 40 : 0;
    }
    void FileAndPathIDForInstanceID(int instanceID, FileAndPathID& identifier) override
    {
        identifier = instanceID == 40 ? FileAndPathID{2, 9000000000} : FileAndPathID{};
    }
};

// Writes the value, reads the text into a fresh default object and returns that for the caller to
// compare. A failed read is reported with EXPECT, since the fatal ASSERT form cannot be used in a
// function that returns a value.
template <class T>
T RoundTrip(T value)
{
    T back{};
    const std::string text = WriteJsonMember(value);
    EXPECT_TRUE(ReadJsonMember(text.c_str(), back)) << text;
    return back;
}
} // namespace

// Compares whole strings, so member names, their order and the number format all count:
// floating-point members keep a decimal point even for whole values, as in 1.0, while integer
// members such as those of ColorRGBA32 have none.
TEST(JsonValueTransfer, ShapesOfTheValueTypes)
{
    EXPECT_EQ(WriteJsonMember(Vector2f(1, 2)), "{\"v\":{\"x\":1.0,\"y\":2.0}}");
    EXPECT_EQ(WriteJsonMember(Vector4f(1, 2, 3, 4)), "{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0,\"w\":4.0}}");
    EXPECT_EQ(WriteJsonMember(Quaternionf(0, 0, 0, 1)), "{\"v\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0}}");
    // A type with a versioned layout puts serializedVersion first, written as a string. The bit
    // field test shows how the reader uses it.
    EXPECT_EQ(WriteJsonMember(Rectf(1, 2, 3, 4)),
              "{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}}");
    EXPECT_EQ(WriteJsonMember(ColorRGBAf(1, 0.5f, 0, 1)), "{\"v\":{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0}}");
    EXPECT_EQ(WriteJsonMember(ColorRGBA32(1, 2, 3, 255)), "{\"v\":{\"r\":1,\"g\":2,\"b\":3,\"a\":255}}");
    EXPECT_EQ(WriteJsonMember(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6))),
              "{\"v\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":4.0,\"y\":5.0,\"z\":6.0}}}");
    EXPECT_EQ(WriteJsonMember(BitField(5)), "{\"v\":{\"serializedVersion\":\"2\",\"m_Bits\":5}}");
    EXPECT_EQ(WriteJsonMember(MakeKey(1, 2, 3, 4)),
              "{\"v\":{\"serializedVersion\":\"2\",\"time\":1.0,\"value\":2.0,\"inSlope\":3.0,\"outSlope\":4.0}}");
    EXPECT_EQ(WriteJsonMember(RectOffset{1, 2, 3, 4}),
              "{\"v\":{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":4}}");
    EXPECT_EQ(WriteJsonMember(GUIStyleState{7, ColorRGBAf(0, 0, 0, 1)}),
              "{\"v\":{\"m_Background\":{\"instanceID\":7},"
              "\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}}}");

    // The names go row by row, e00 to e03 and then e10, although elements are stored by column. A
    // find result of 0 means the text begins with this prefix; the remaining members are not
    // compared.
    const std::string matrix = WriteJsonMember(Matrix4x4f(Matrix4x4f::identity));
    EXPECT_EQ(matrix.find("{\"v\":{\"e00\":1.0,\"e01\":0.0,\"e02\":0.0,\"e03\":0.0,\"e10\":0.0,\"e11\":1.0"), 0u);
}

TEST(JsonValueTransfer, EveryValueTypeRoundTrips)
{
    EXPECT_EQ(RoundTrip(Vector2f(1.25f, -3)), Vector2f(1.25f, -3));
    // 0.1 has no exact binary form and 1e-8 is very small, so this needs enough written digits to
    // get the same floats back.
    EXPECT_EQ(RoundTrip(Vector3f(0.1f, 2, -1e-8f)), Vector3f(0.1f, 2, -1e-8f));
    EXPECT_EQ(RoundTrip(Vector4f(1, 2, 3, 4)), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(RoundTrip(Quaternionf(0.5f, -0.5f, 0.5f, 0.5f)), Quaternionf(0.5f, -0.5f, 0.5f, 0.5f));
    EXPECT_EQ(RoundTrip(Rectf(1, 2, 3, 4)), Rectf(1, 2, 3, 4));
    EXPECT_EQ(RoundTrip(ColorRGBAf(0.3f, 0.6f, 0.9f, 0.1f)), ColorRGBAf(0.3f, 0.6f, 0.9f, 0.1f));
    EXPECT_EQ(RoundTrip(ColorRGBA32(9, 8, 7, 6)), ColorRGBA32(9, 8, 7, 6));
    EXPECT_EQ(RoundTrip(BitField(0xFFFF0020u)), BitField(0xFFFF0020u));
    EXPECT_EQ(RoundTrip(RectOffset{-1, 2, -3, 4}), (RectOffset{-1, 2, -3, 4}));

    const AABB box = RoundTrip(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 8)));
    EXPECT_EQ(box.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(box.m_Extent, Vector3f(0.5f, 0.25f, 8));

    const Matrix4x4f matrix = MakeMatrix();
    const Matrix4x4f matrixBack = RoundTrip(matrix);
    EXPECT_EQ(std::memcmp(matrix.GetPtr(), matrixBack.GetPtr(), sizeof(float) * 16), 0);

    const Keyframe key = RoundTrip(MakeKey(0.5f, -1, 2, 3));
    EXPECT_EQ(key.time, 0.5f);
    EXPECT_EQ(key.value, -1.0f);
    EXPECT_EQ(key.inSlope, 2.0f);
    EXPECT_EQ(key.outSlope, 3.0f);

    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f},
                                       {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{0.5f, 0.0f}, {1.0f, 1.0f}};
    gradient.SetColorKeys(colors, 3);
    gradient.SetAlphaKeys(alphas, 2);
    gradient.m_Mode = Gradient::kModeFixed;
    const Gradient gradientBack = RoundTrip(gradient);
    EXPECT_EQ(gradientBack.m_NumColorKeys, 3);
    EXPECT_EQ(gradientBack.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradientBack.m_Mode, Gradient::kModeFixed);
    // Runs over all kMaxKeys slots, so the unused ones have to match too.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(gradientBack.m_Keys[i], gradient.m_Keys[i]) << i;
        EXPECT_EQ(gradientBack.m_ColorTimes[i], gradient.m_ColorTimes[i]) << i;
        EXPECT_EQ(gradientBack.m_AlphaTimes[i], gradient.m_AlphaTimes[i]) << i;
    }

    AnimationCurve curve;
    const Keyframe keys[] = {MakeKey(0, 0, 0, 1), MakeKey(1, 1, 1, 0), MakeKey(2, 0.5f, 0, 0)};
    curve.Assign(keys, keys + 3);
    curve.m_PreInfinity = kCurveWrapPingPong;
    curve.m_PostInfinity = kCurveWrapRepeat;
    curve.m_RotationOrder = 2;
    const AnimationCurve curveBack = RoundTrip(curve);
    ASSERT_EQ(curveBack.GetKeyCount(), 3);
    EXPECT_EQ(curveBack.GetKey(1).value, 1.0f);
    EXPECT_EQ(curveBack.GetKey(2).time, 2.0f);
    EXPECT_EQ(curveBack.m_PreInfinity, kCurveWrapPingPong);
    EXPECT_EQ(curveBack.m_PostInfinity, kCurveWrapRepeat);
    EXPECT_EQ(curveBack.m_RotationOrder, 2);
    // Lies between the first two keys, so it also depends on their slopes, which are not compared
    // one by one.
    EXPECT_EQ(curveBack.Evaluate(0.5f), curve.Evaluate(0.5f));

    const GUIStyle style = MakeStyle();
    ExpectSameStyle(RoundTrip(style), style);
}

TEST(JsonValueTransfer, ArraysOfEveryElementKindRoundTrip)
{
    // The integer arrays use awkward values: a negative int8, the largest uint16, and 1 << 40,
    // which is 1099511627776 and needs more than 32 bits.
    EXPECT_EQ(RoundTrip(std::vector<int8_t>{-1, 2}), (std::vector<int8_t>{-1, 2}));
    EXPECT_EQ(RoundTrip(std::vector<uint16_t>{65535, 0}), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ(RoundTrip(std::vector<int64_t>{-5, 1ll << 40}), (std::vector<int64_t>{-5, 1ll << 40}));
    EXPECT_EQ(RoundTrip(std::vector<double>{0.1, -2}), (std::vector<double>{0.1, -2}));
    EXPECT_EQ(RoundTrip(std::vector<std::string>{"a", "b"}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(RoundTrip(std::vector<ColorRGBA32>{ColorRGBA32(1, 2, 3, 4)}),
              (std::vector<ColorRGBA32>{ColorRGBA32(1, 2, 3, 4)}));
    // 0x20 is bit 5, which a version 1 read would widen to 0xFFFF0020. Equality shows that the
    // written version reaches the reader for array elements too.
    EXPECT_EQ(RoundTrip(std::vector<BitField>{BitField(3), BitField(0x20)}),
              (std::vector<BitField>{BitField(3), BitField(0x20)}));
    EXPECT_EQ(RoundTrip(std::vector<PPtr<Object>>{PPtr<Object>(-12), PPtr<Object>(0)}),
              (std::vector<PPtr<Object>>{PPtr<Object>(-12), PPtr<Object>(0)}));

    std::vector<GUIStyle> styles(2, MakeStyle());
    styles[1].m_Name = "second";
    const std::vector<GUIStyle> stylesBack = RoundTrip(styles);
    ASSERT_EQ(stylesBack.size(), 2u);
    ExpectSameStyle(stylesBack[1], styles[1]);

    std::vector<AnimationCurve> curves(1);
    const Keyframe key = MakeKey(3, 4, 0, 0);
    curves[0].Assign(&key, &key + 1);
    const std::vector<AnimationCurve> curvesBack = RoundTrip(curves);
    ASSERT_EQ(curvesBack.size(), 1u);
    ASSERT_EQ(curvesBack[0].GetKeyCount(), 1);
    EXPECT_EQ(curvesBack[0].GetKey(0).value, 4.0f);
}

TEST(JsonValueTransfer, PartialAndMistypedRecordsKeepWhatIsNotGiven)
{
    Vector3f vector(7, 8, 9);
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"x\":1}}", vector));
    EXPECT_EQ(vector, Vector3f(1, 8, 9));

    // A value that is not an object leaves the vector alone, yet the read still reports success.
    // This holds even for an array of three numbers.
    for (const char* json : {"[1,2,3]", "4", "\"1,2,3\"", "null"})
    {
        Vector3f unchanged(7, 8, 9);
        EXPECT_TRUE(ReadJsonMember(MemberDocument(json).c_str(), unchanged)) << json;
        EXPECT_EQ(unchanged, Vector3f(7, 8, 9)) << json;
    }

    // e01 is row 0, column 1. Storage goes column by column, so its index is 0 + 1 * 4 = 4.
    // Element 1 is e10 and stays 0, so a transposed read would fail here.
    Matrix4x4f matrix(Matrix4x4f::identity);
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"e01\":5}}", matrix));
    EXPECT_EQ(matrix[4], 5.0f);
    EXPECT_EQ(matrix.Get(0, 1), 5.0f);
    EXPECT_EQ(matrix[0], 1.0f);
    EXPECT_EQ(matrix[1], 0.0f);
}

TEST(JsonValueTransfer, BitFieldsOfVersionOneWithBitFiveCoverTheUpperLayers)
{
    // Without a version, or with version 1, a set bit 5 also sets the upper 16 bits: 32 |
    // 0xFFFF0000 is 4294901792, and 33 gives 4294901793 because the other bits stay. Version 2, as
    // a number or a string, takes the bits unchanged. So does an old value without bit 5, such as
    // 1.
    const struct
    {
        const char* json;
        uint32_t expected;
    } cases[] = {{"{\"m_Bits\":32}", 4294901792u},
                 {"{\"serializedVersion\":2,\"m_Bits\":32}", 32u},
                 {"{\"serializedVersion\":\"2\",\"m_Bits\":32}", 32u},
                 {"{\"serializedVersion\":1,\"m_Bits\":33}", 4294901793u},
                 {"{\"m_Bits\":1}", 1u}};
    for (const auto& c : cases)
    {
        BitField bits;
        ASSERT_TRUE(ReadJsonMember(MemberDocument(c.json).c_str(), bits)) << c.json;
        EXPECT_EQ(bits.m_Bits, c.expected) << c.json;
    }

    // Array elements share the array's level: the first element's version holds for all.
    std::vector<BitField> masks;
    ASSERT_TRUE(ReadJsonMember("{\"v\":[{\"m_Bits\":32},{\"serializedVersion\":2,\"m_Bits\":32}]}", masks));
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0].m_Bits, 4294901792u);
    EXPECT_EQ(masks[1].m_Bits, 4294901792u);
}

TEST(JsonValueTransfer, GradientWithTooFewKeysIsRepaired)
{
    Gradient gradient;
    // Counts below two are raised to two, here from 0 colours and 1 alpha. The first colour is
    // copied into the second slot, and the given times 500 and 600 give way to 0 and 65535, the
    // two ends of the time range.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"key0\":{\"r\":10,\"g\":20,\"b\":30,\"a\":40},\"ctime0\":500,\"atime0\":600,"
                               "\"m_NumColorKeys\":0,\"m_NumAlphaKeys\":1}}",
                               gradient));
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient.m_AlphaTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);
}

TEST(JsonValueTransfer, CurveReadKeepsAbsentKeyMembersAndRebuildsItsCaches)
{
    AnimationCurve curve;
    const Keyframe keys[] = {MakeKey(0, 0, 0, 0), MakeKey(1, 10, 0, 0)};
    curve.Assign(keys, keys + 2);
    EXPECT_EQ(curve.Evaluate(0.5f), 5.0f); // fills the evaluation cache

    // Entries match existing keys by index. Key 1 gives only a value, so it keeps time 1 while its
    // value goes from 10 to 20. Index 2 is new, so its missing value is 0 and not a copy of
    // another key.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"m_Curve\":[{\"time\":0},{\"value\":20},{\"time\":3}]}}", curve));
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 20.0f);
    EXPECT_EQ(curve.GetKey(2).time, 3.0f);
    EXPECT_EQ(curve.GetKey(2).value, 0.0f);
    // Halfway between (0, 0) and (1, 20) with flat slopes the curve is at 10. A cache left from
    // the first Evaluate would still answer 5.
    EXPECT_EQ(curve.Evaluate(0.5f), 10.0f);
    EXPECT_EQ(curve.m_PreInfinity, kCurveWrapClamp);
}

TEST(JsonValueTransfer, StyleReadKeepsUnlistedMembersAndResetsReferencesWithoutAnId)
{
    GUIStyle style = MakeStyle();
    style.m_ClipOffset = Vector2f(3, 4);
    const std::string text = WriteJsonMember(MakeStyle());
    GUIStyle target;
    // The text does not mention m_ClipOffset, so (3, 4) has to survive the read. It is checked
    // separately because ExpectSameStyle does not compare it.
    target.m_ClipOffset = Vector2f(3, 4);
    ASSERT_TRUE(ReadJsonMember(text.c_str(), target));
    ExpectSameStyle(target, style);
    EXPECT_EQ(target.m_ClipOffset, Vector2f(3, 4));
    EXPECT_EQ(text.find("m_ClipOffset"), std::string::npos);

    // An m_Font object without an id counts as a null reference and gives 0, while a missing
    // m_Font keeps the -24 from MakeStyle. Each case starts from a new style, so no result carries
    // over.
    const struct
    {
        const char* json;
        int32_t font;
    } fonts[] = {{"{\"m_Font\":{\"instanceID\":0}}", 0},
                 {"{\"m_Font\":{}}", 0},
                 {"{\"m_Font\":{\"instanceID\":-30}}", -30},
                 {"{\"m_FontSize\":3}", -24}};
    for (const auto& c : fonts)
    {
        GUIStyle partial = MakeStyle();
        ASSERT_TRUE(ReadJsonMember(MemberDocument(c.json).c_str(), partial)) << c.json;
        EXPECT_EQ(partial.m_Font, c.font) << c.json;
    }
}

TEST(JsonValueTransfer, ObjectReferencesAreInstanceIdsOrFilePlaces)
{
    // Without the file-relative flag the instance id itself goes into m_FileID and m_PathID is 0.
    // On reading, the 77 in m_PathID has no effect.
    EXPECT_EQ(WriteJsonMember(PPtr<Object>(-12)), "{\"v\":{\"m_FileID\":-12,\"m_PathID\":0}}");
    PPtr<Object> reference(5);
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"m_FileID\":-14,\"m_PathID\":77}}", reference));
    EXPECT_EQ(reference.GetInstanceID(), -14);

    // Has to exist before the first file-relative transfer, which translates ids through the
    // persistent manager: 40 becomes file 2, path 9000000000 on writing, and that pair becomes 40
    // again on reading.
    OneObjectPersistence persistence;
    EXPECT_EQ(WriteJsonMember(PPtr<Object>(40), 0, kTransferFileRelativeReferences),
              "{\"v\":{\"m_FileID\":2,\"m_PathID\":9000000000}}");
    PPtr<Object> resolved;
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"m_FileID\":2,\"m_PathID\":9000000000}}", resolved, 0,
                               kTransferFileRelativeReferences));
    EXPECT_EQ(resolved.GetInstanceID(), 40);
}

TEST(JsonValueTransfer, MembersOfEachTypeAreReadUnderItsTypeName)
{
    const struct
    {
        const char* typeName;
        const char* field;
    } renames[] = {{"Vector3f", "x"},   {"ColorRGBA", "r"},       {"Rectf", "width"},   {"AABB", "m_Center"},
                   {"GUIStyle", "m_Name"}, {"GUIStyleState", "m_TextColor"}, {"PPtr<$>", "m_FileID"},
                   {"PPtr<Font>", "instanceID"}, {"Keyframe", "time"}};
    // Makes "old" stand for a different member in each type, so the reader has to look it up under
    // the type it is reading at that moment. The names must be registered before the reads below.
    for (const auto& rename : renames)
        RegisterFieldRename(rename.typeName, "old", rename.field);

    Vector3f vector(0, 0, 0);
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"old\":5}}", vector));
    EXPECT_EQ(vector.x, 5.0f);

    std::vector<ColorRGBA32> colors;
    ASSERT_TRUE(ReadJsonMember("{\"v\":[{\"old\":9}]}", colors));
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0].r, 9);

    AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The outer name is looked up under AABB and means m_Center; the inner one is looked up under
    // Vector3f and means x.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"old\":{\"old\":2}}}", box));
    EXPECT_EQ(box.m_Center.x, 2.0f);

    GUIStyle style;
    // Here the same name means m_Name in the style, instanceID in the font reference, m_TextColor
    // in the hover state and r in its colour.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"old\":\"renamed\",\"m_Font\":{\"old\":6},"
                               "\"m_Hover\":{\"old\":{\"old\":0.5}}}}",
                               style));
    EXPECT_EQ(style.m_Name, "renamed");
    EXPECT_EQ(style.m_Font, 6);
    EXPECT_EQ(style.m_Hover.m_TextColor.r, 0.5f);

    PPtr<Object> reference;
    // The entry for PPtr<$> also applies to PPtr<Object>, so the value lands in m_FileID, which
    // holds the instance id.
    ASSERT_TRUE(ReadJsonMember("{\"v\":{\"old\":-8}}", reference));
    EXPECT_EQ(reference.GetInstanceID(), -8);

}
