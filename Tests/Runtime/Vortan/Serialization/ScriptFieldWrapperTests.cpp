/*
 * Checks that script fields holding native-backed objects (curves, gradients, rect offsets and GUI
 * styles) survive storage as a binary stream and as JSON. MakeWrapped fills one script object with
 * values that differ from the defaults, WriteFields or WriteJson turns it into bytes or text,
 * ReadFields or ReadJson loads that into a second object, and the ExpectSame helpers compare the
 * native records behind both. The byte sizes and offsets used here spell out the stream layout by
 * hand, so a change to the stored format has to be matched in them. Further tests cover null
 * fields, absent JSON members, reuse of existing wrappers, damaged key counts and an absent GUI
 * module.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"

using namespace FieldTests;

namespace
{
// Stored sizes of the wrapper kinds' default values in the stream.
constexpr size_t kDefaultCurveBytes = 4 + 12;
// All eight slots are stored however many keys are in use, so the size is fixed: 8 * 4 bytes of
// keys, 8 * 2 and 8 * 2 of times, 4 more, and a last 4 that begin with the colour key count.
constexpr size_t kGradientBytes = 72;
constexpr size_t kRectOffsetBytes = 16;
// Comes to 348: 4 for the length of an empty name, 8 states of 28 bytes making 224 (a 12-byte
// background reference and a 16-byte colour each), 4 offsets of 16 making 64, and 56 for the
// remaining members. A style with a name takes more, so this holds for unnamed styles alone.
constexpr size_t kDefaultStyleBytes = 4 + 8 * (12 + 16) + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4;

// The fields are found through the instance's own class, so the helper is not tied to Wrapped.
std::vector<uint8_t> WriteFields(System::Object* instance)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) {
        TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    });
}

// Fills an object the caller has already made. What its fields hold beforehand matters, because
// existing wrappers can be kept and updated instead of being replaced.
void ReadFields(const std::vector<uint8_t>& bytes, System::Object* instance)
{
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), nullptr);
    });
}

std::string WriteJson(System::Object* instance)
{
    JsonTransferWriter writer;
    TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

// Members that the text leaves out are not touched, so the state of the target before the call is
// part of the input.
void ReadJson(const std::string& text, System::Object* instance)
{
    JsonTransferReader reader(text.c_str());
    TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), nullptr);
}

// Gives the native record behind a script wrapper. A missing record fails the test but does not
// stop it, so a reference to a static default record is returned to keep the caller's next access
// valid. That fallback is shared by all calls for the same T and is not reset, so after such a
// failure later comparisons mean little.
template <class T>
T& RecordOf(System::Object* wrapper)
{
    T* record = GetScriptingNativeRecord<T>(wrapper);
    EXPECT_NE(record, nullptr);
    static T s_Missing;
    return record != nullptr ? *record : s_Missing;
}

// The infinity modes and the rotation order are set on the native record after construction. The
// rotation order of 1 differs from the default of 4, so a transfer that dropped it would show up
// in the comparison.
TavixEngine::AnimationCurve* MakeCurve(std::initializer_list<TavixEngine::Keyframe> keys, int pre, int post)
{
    auto* array = System::ArrayOf<TavixEngine::Keyframe>::New(static_cast<int64_t>(keys.size()));
    std::copy(keys.begin(), keys.end(), array->Data());
    TavixEngine::AnimationCurve* curve = TavixEngine::AnimationCurve::New(array);
    RecordOf<AnimationCurve>(curve).m_PreInfinity = pre;
    RecordOf<AnimationCurve>(curve).m_PostInfinity = post;
    RecordOf<AnimationCurve>(curve).m_RotationOrder = 1;
    return curve;
}

// The green value tells one gradient from another. Three colour keys against two alpha keys make
// swapped counts visible, and StoredKeyCountsAreChecked relies on the colour count being 3.
TavixEngine::Gradient* MakeGradient(float green)
{
    auto* gradient = VortanNew<TavixEngine::Gradient>();
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, green, 0, 1), 0.5f},
                                        {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.25f, 0.0f}, {1.0f, 0.75f}};
    RecordOf<Gradient>(gradient).SetColorKeys(colors, 3);
    RecordOf<Gradient>(gradient).SetAlphaKeys(alphas, 2);
    RecordOf<Gradient>(gradient).m_Mode = Gradient::kModeFixed;
    return gradient;
}

// Only the left edge varies between offsets; the four edges differ from one another for the values
// passed here, and the negative right edge checks that the sign survives.
TavixEngine::RectOffset* MakeOffset(int left)
{
    auto* offset = VortanNew<TavixEngine::RectOffset>();
    offset->set_left(left);
    offset->set_right(-2);
    offset->set_top(3);
    offset->set_bottom(4);
    return offset;
}

// Writes straight into the native record and leaves some members, such as the border and most
// states, at their defaults. One plain state and one "on" state are changed, so a mix-up in the
// order of the eight states is noticed.
TavixEngine::GUIStyle* MakeStyle(const char* name)
{
    auto* managed = VortanNew<TavixEngine::GUIStyle>();
    GUIStyle& style = RecordOf<GUIStyle>(managed);
    style.m_Name = name;
    style.m_Hover.m_Background = 1234;
    style.m_OnFocused.m_TextColor = ColorRGBAf(0.5f, 0.25f, 1, 0.75f);
    style.m_Margin = {1, 2, 3, 4};
    style.m_Overflow = {-1, 0, 0, 9};
    style.m_Font = 99;
    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = {1.5f, -2};
    style.m_FixedWidth = 30;
    style.m_FixedHeight = 12;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    style.m_ClipOffset = {5, 5}; // never stored
    return managed;
}

// Fills each field of the test object. StoredKeyCountsAreChecked depends on these numbers: m_Curve
// must have exactly two keys and m_Gradient three colour keys, or the offsets computed there no
// longer fit.
Wrapped* MakeWrapped()
{
    Wrapped* w = VortanNew<Wrapped>();
    w->m_Curve = MakeCurve({{0, 1, 0.5f, -0.5f}, {2, 3, 1, 1}}, 0, 1);
    w->m_Gradient = MakeGradient(0.5f);
    w->m_Offset = MakeOffset(1);
    w->m_Style = MakeStyle("button");
    w->m_Curves = System::ArrayOf<TavixEngine::AnimationCurve*>::New(3);
    w->m_Curves->Data()[0] = MakeCurve({{1, 1, 0, 0}}, 2, 0);
    // The hole in the middle checks that a null element does not shift the ones after it.
    w->m_Curves->Data()[1] = nullptr;
    w->m_Curves->Data()[2] = MakeCurve({{-1, 5, 0, 0}, {1, 6, 0, 0}, {4, 7, 0, 0}}, 1, 1);
    w->m_Gradients = System::Collections::Generic::List<TavixEngine::Gradient*>::New();
    w->m_Gradients->Add(MakeGradient(0.125f));
    w->m_Offsets = System::ArrayOf<TavixEngine::RectOffset*>::New(2);
    w->m_Offsets->Data()[0] = MakeOffset(10);
    w->m_Offsets->Data()[1] = MakeOffset(20);
    w->m_Styles = System::ArrayOf<TavixEngine::GUIStyle*>::New(1);
    w->m_Styles->Data()[0] = MakeStyle("label");
    w->m_Key = {1, 2, 3, 4};
    return w;
}

// Keys are compared as raw bytes, so the match is exact rather than within a tolerance. The label
// says which backend or case a failure belongs to.
void ExpectSameCurve(const AnimationCurve& a, const AnimationCurve& b, const std::string& where)
{
    // The count check returns from this helper when it fails, so the loop cannot ask b for a key
    // it does not have. The calling test carries on.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount()) << where;
    for (int i = 0; i < a.GetKeyCount(); ++i)
        EXPECT_EQ(std::memcmp(&a.GetKey(i), &b.GetKey(i), sizeof(Keyframe)), 0) << where << " key " << i;
    EXPECT_EQ(a.m_PreInfinity, b.m_PreInfinity) << where;
    EXPECT_EQ(a.m_PostInfinity, b.m_PostInfinity) << where;
    EXPECT_EQ(a.m_RotationOrder, b.m_RotationOrder) << where;
}

// Compares whole arrays, unused slots included, because the stream stores all of them.
void ExpectSameGradient(const Gradient& a, const Gradient& b, const std::string& where)
{
    EXPECT_EQ(std::memcmp(a.m_Keys, b.m_Keys, sizeof(a.m_Keys)), 0) << where;
    EXPECT_EQ(std::memcmp(a.m_ColorTimes, b.m_ColorTimes, sizeof(a.m_ColorTimes)), 0) << where;
    EXPECT_EQ(std::memcmp(a.m_AlphaTimes, b.m_AlphaTimes, sizeof(a.m_AlphaTimes)), 0) << where;
    EXPECT_EQ(a.m_NumColorKeys, b.m_NumColorKeys) << where;
    EXPECT_EQ(a.m_NumAlphaKeys, b.m_NumAlphaKeys) << where;
    EXPECT_EQ(a.m_Mode, b.m_Mode) << where;
}

// Every stored member; the clip offset is set while drawing and never stored.
void ExpectSameStyle(const GUIStyle& a, const GUIStyle& b, const std::string& where)
{
    EXPECT_EQ(std::string(a.m_Name.c_str()), std::string(b.m_Name.c_str())) << where;
    // Both pointer arrays list the states in the same order, so the index in a failure message
    // counts from m_Normal at 0 to m_OnFocused at 7. A state added to the style has to be added to
    // both arrays and to the loop's limit.
    const GUIStyleState* sa[] = {&a.m_Normal, &a.m_Hover, &a.m_Active, &a.m_Focused,
                                 &a.m_OnNormal, &a.m_OnHover, &a.m_OnActive, &a.m_OnFocused};
    const GUIStyleState* sb[] = {&b.m_Normal, &b.m_Hover, &b.m_Active, &b.m_Focused,
                                 &b.m_OnNormal, &b.m_OnHover, &b.m_OnActive, &b.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(sa[i]->m_Background, sb[i]->m_Background) << where << " state " << i;
        EXPECT_EQ(std::memcmp(&sa[i]->m_TextColor, &sb[i]->m_TextColor, sizeof(ColorRGBAf)), 0) << where << " state " << i;
    }
    // The four offsets share one check, so a failure does not tell which of them differs.
    EXPECT_TRUE(a.m_Border == b.m_Border && a.m_Margin == b.m_Margin && a.m_Padding == b.m_Padding &&
                a.m_Overflow == b.m_Overflow)
        << where;
    EXPECT_EQ(a.m_Font, b.m_Font) << where;
    EXPECT_EQ(a.m_FontSize, b.m_FontSize) << where;
    EXPECT_EQ(a.m_FontStyle, b.m_FontStyle) << where;
    EXPECT_EQ(a.m_Alignment, b.m_Alignment) << where;
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap) << where;
    EXPECT_EQ(a.m_RichText, b.m_RichText) << where;
    EXPECT_EQ(a.m_TextClipping, b.m_TextClipping) << where;
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition) << where;
    EXPECT_EQ(a.m_ContentOffset.x, b.m_ContentOffset.x) << where;
    EXPECT_EQ(a.m_ContentOffset.y, b.m_ContentOffset.y) << where;
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth) << where;
    EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight) << where;
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth) << where;
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight) << where;
}

// Spells out the defaults as numbers instead of comparing with a fresh AnimationCurve, so a
// changed default in the native type is caught too.
void ExpectDefaultCurve(const AnimationCurve& curve, const std::string& where)
{
    EXPECT_EQ(curve.GetKeyCount(), 0) << where;
    EXPECT_EQ(curve.m_PreInfinity, 2) << where;
    EXPECT_EQ(curve.m_PostInfinity, 2) << where;
    EXPECT_EQ(curve.m_RotationOrder, 4) << where;
}

enum class Backend
{
    Stream,
    Json,
};

// Writes source and reads the result into target, both with the same backend; source is expected
// to stay as it was.
void RoundTrip(Backend backend, System::Object* source, System::Object* target)
{
    if (backend == Backend::Stream)
        ReadFields(WriteFields(source), target);
    else
        ReadJson(WriteJson(source), target);
}
} // namespace

TEST(ScriptFieldWrappers, EveryWrapperKindRoundTripsThroughBothBackends)
{
    for (const Backend backend : {Backend::Stream, Backend::Json})
    {
        const std::string where = backend == Backend::Stream ? "stream" : "json";
        Wrapped* source = MakeWrapped();
        // The target's wrapper fields start out null, so reading has to create each wrapper and
        // collection itself.
        Wrapped* target = VortanNew<Wrapped>();
        RoundTrip(backend, source, target);

        ExpectSameCurve(RecordOf<AnimationCurve>(source->m_Curve), RecordOf<AnimationCurve>(target->m_Curve), where);
        ExpectSameGradient(RecordOf<Gradient>(source->m_Gradient), RecordOf<Gradient>(target->m_Gradient), where);
        EXPECT_TRUE(RecordOf<RectOffset>(source->m_Offset) == RecordOf<RectOffset>(target->m_Offset)) << where;
        ExpectSameStyle(RecordOf<GUIStyle>(source->m_Style), RecordOf<GUIStyle>(target->m_Style), where);
        // The source has a clip offset of {5, 5}; zero here shows that it was left out of the
        // data.
        EXPECT_EQ(RecordOf<GUIStyle>(target->m_Style).m_ClipOffset.x, 0.0f) << where;

        // These checks stop the test, since the lines after them would dereference the array or
        // index into it.
        ASSERT_NE(target->m_Curves, nullptr);
        ASSERT_EQ(target->m_Curves->Length(), 3);
        ExpectSameCurve(RecordOf<AnimationCurve>(source->m_Curves->Data()[0]),
                        RecordOf<AnimationCurve>(target->m_Curves->Data()[0]), where);
        // A null element is stored as the default curve and read back as one; the source stays null.
        EXPECT_EQ(source->m_Curves->Data()[1], nullptr) << where;
        ExpectDefaultCurve(RecordOf<AnimationCurve>(target->m_Curves->Data()[1]), where);
        ExpectSameCurve(RecordOf<AnimationCurve>(source->m_Curves->Data()[2]),
                        RecordOf<AnimationCurve>(target->m_Curves->Data()[2]), where);
        ASSERT_NE(target->m_Gradients, nullptr);
        ASSERT_EQ(target->m_Gradients->get_Count(), 1);
        ExpectSameGradient(RecordOf<Gradient>(source->m_Gradients->get_Item(0)),
                           RecordOf<Gradient>(target->m_Gradients->get_Item(0)), where);
        ASSERT_EQ(target->m_Offsets->Length(), 2);
        // The second element is looked at because its left edge of 20 can't be confused with the
        // first one's 10.
        EXPECT_EQ(target->m_Offsets->Data()[1]->get_left(), 20) << where;
        ASSERT_EQ(target->m_Styles->Length(), 1);
        ExpectSameStyle(RecordOf<GUIStyle>(source->m_Styles->Data()[0]), RecordOf<GUIStyle>(target->m_Styles->Data()[0]),
                        where);
        // m_Key is a plain struct held by value, with no wrapper or native record, so its bytes
        // are compared directly.
        EXPECT_EQ(std::memcmp(&target->m_Key, &source->m_Key, sizeof(TavixEngine::Keyframe)), 0) << where;
    }
}

// A null field is written as the type's default and stays null; reading gives it a wrapper.
TEST(ScriptFieldWrappers, NullFieldsWriteDefaultsAndStayNull)
{
    Wrapped* empty = VortanNew<Wrapped>();
    const std::vector<uint8_t> bytes = WriteFields(empty);
    // Adds up to 16 + 72 + 16 + 348 + 16 + 16 = 484. The 4 * 4 is a zero element count for each of
    // the four null collections, and the last 16 is m_Key.
    EXPECT_EQ(bytes.size(), kDefaultCurveBytes + kGradientBytes + kRectOffsetBytes + kDefaultStyleBytes + 4 * 4 + 16);
    const std::string json = WriteJson(empty);
    EXPECT_NE(json.find("\"m_PreInfinity\":2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"m_RotationOrder\":4"), std::string::npos) << json;
    // Checked after both writers have run, so neither may leave a wrapper behind in the object it
    // reads from.
    EXPECT_EQ(empty->m_Curve, nullptr);
    EXPECT_EQ(empty->m_Gradient, nullptr);
    EXPECT_EQ(empty->m_Offset, nullptr);
    EXPECT_EQ(empty->m_Style, nullptr);

    Wrapped* target = VortanNew<Wrapped>();
    ReadFields(bytes, target);
    ExpectDefaultCurve(RecordOf<AnimationCurve>(target->m_Curve), "read");
    // The expected value is a freshly built native record, so the defaults written for a null
    // field must match what the native constructor gives.
    ExpectSameGradient(RecordOf<Gradient>(target->m_Gradient), Gradient(), "read");
    EXPECT_TRUE(RecordOf<RectOffset>(target->m_Offset) == RectOffset());
    ExpectSameStyle(RecordOf<GUIStyle>(target->m_Style), GUIStyle(), "read");
}

// JSON members absent inside a value take the type's defaults, not the field's earlier values; a
// missing member leaves the field alone.
TEST(ScriptFieldWrappers, JsonMembersAbsentInsideAValueTakeDefaults)
{
    // Starts from a fully filled object, so that a value kept by mistake can be told from a
    // default.
    Wrapped* target = MakeWrapped();
    TavixEngine::GUIStyle* style = target->m_Style;
    TavixEngine::Gradient* gradient = target->m_Gradient;
    ReadJson(R"({"m_Offset": {"m_Top": 8}, "m_Style": {"m_Name": "x"}})", target);
    EXPECT_EQ(target->m_Offset->get_top(), 8);
    // Was 1 before the read. The text names m_Top alone, so the left edge falls back to 0.
    EXPECT_EQ(target->m_Offset->get_left(), 0);
    EXPECT_EQ(target->m_Style, style) << "the wrapper is kept; its record is replaced";
    GUIStyle expected;
    expected.m_Name = "x";
    ExpectSameStyle(RecordOf<GUIStyle>(target->m_Style), expected, "json");
    // m_Gradient does not occur in the text at all, so both the wrapper and its record must be the
    // earlier ones.
    EXPECT_EQ(target->m_Gradient, gradient);
    EXPECT_EQ(RecordOf<Gradient>(gradient).m_Mode, Gradient::kModeFixed) << "absent member: unchanged";
}

// Reading the same data again updates the wrappers in place; another length gives a new array.
TEST(ScriptFieldWrappers, ArraysKeepTheirWrappersWhenTheLengthMatches)
{
    Wrapped* source = MakeWrapped();
    const std::vector<uint8_t> bytes = WriteFields(source);
    Wrapped* target = VortanNew<Wrapped>();
    // Two slots match the stored length of 2. The first gets a wrapper and the second stays null,
    // which covers reuse and creation within one array.
    target->m_Offsets = System::ArrayOf<TavixEngine::RectOffset*>::New(2);
    TavixEngine::RectOffset* kept = MakeOffset(-5);
    target->m_Offsets->Data()[0] = kept;
    auto* offsets = target->m_Offsets;
    // Four slots against a stored length of 1 force a new array.
    target->m_Styles = System::ArrayOf<TavixEngine::GUIStyle*>::New(4);
    auto* styles = target->m_Styles;
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Offsets, offsets);
    EXPECT_EQ(target->m_Offsets->Data()[0], kept);
    // The kept wrapper went from -5 to the stored 10, so its record was updated through the same
    // script object.
    EXPECT_EQ(kept->get_left(), 10);
    EXPECT_NE(target->m_Offsets->Data()[1], nullptr);
    EXPECT_NE(target->m_Styles, styles);
    EXPECT_EQ(target->m_Styles->Length(), 1);
}

// Curve key counts are checked against the data left; gradient key counts are repaired into [2, 8].
TEST(ScriptFieldWrappers, StoredKeyCountsAreChecked)
{
    Wrapped* source = MakeWrapped();
    const std::vector<uint8_t> clean = WriteFields(source);
    // The bytes are copied instead of cast, which avoids any demand on the buffer's alignment.
    int32_t stored;
    std::memcpy(&stored, clean.data(), 4);
    ASSERT_EQ(stored, 2); // m_Curve comes first: its key count
    // A huge count, a negative one, and 1 << 24, which is a plausible positive number but at 16
    // bytes a key would need 256 MiB, far more than the data holds.
    for (const int32_t bad : {0x7FFFFFFF, -1, 1 << 24})
    {
        std::vector<uint8_t> bytes = clean;
        std::memcpy(bytes.data(), &bad, 4);
        // Made anew in each round before the read, so the count covers this bad value alone.
        LogCapture log;
        Wrapped* target = VortanNew<Wrapped>();
        ReadFields(bytes, target);
        EXPECT_EQ(RecordOf<AnimationCurve>(target->m_Curve).GetKeyCount(), 0) << bad;
        EXPECT_GT(log.Count(), 0u) << bad;
    }

    // The gradient follows the curve's count, two 16-byte keys and three trailing ints: 4 + 32 +
    // 12 = 48. The colour key count lies 68 bytes further on, at 116.
    const size_t gradientAt = 4 + 2 * 16 + 12;
    const size_t colorCountAt = gradientAt + 8 * 4 + 8 * 2 + 8 * 2 + 4;
    // Proves the computed offset before it is used for patching; if the layout moved, the test
    // stops here instead of damaging some other byte.
    ASSERT_EQ(clean[colorCountAt], 3);
    for (const uint8_t bad : {0, 200})
    {
        std::vector<uint8_t> bytes = clean;
        bytes[colorCountAt] = bad;
        Wrapped* target = VortanNew<Wrapped>();
        ReadFields(bytes, target);
        const int count = RecordOf<Gradient>(target->m_Gradient).m_NumColorKeys;
        // The count is converted to int for the message, since a uint8_t would be printed as a
        // character.
        EXPECT_GE(count, 2) << int(bad);
        EXPECT_LE(count, Gradient::kMaxKeys) << int(bad);
    }
}

// Styles are recognised through the immediate-mode GUI module; without it a style field is left out.
TEST(ScriptFieldWrappers, StylesNeedTheGuiModule)
{
    ASSERT_NE(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetIIMGUI()->GetGUIStyleClass(), TavixEngine::GUIStyle::StaticClass());
    Wrapped* empty = VortanNew<Wrapped>();
    const size_t withStyles = WriteFields(empty).size();

    // The module pointer is shared by the whole process, so it is remembered here and put back
    // right after the one write that runs without it.
    IIMGUI* module = GetIIMGUI();
    SetIIMGUI(nullptr);
    const size_t withoutStyles = WriteFields(empty).size();
    SetIIMGUI(module);
    // What disappears is the default m_Style, 348 bytes, and the 4-byte element count of the null
    // m_Styles: 352 in all.
    EXPECT_EQ(withStyles - withoutStyles, kDefaultStyleBytes + 4);
}
