/*
 * Calls the script-facing methods of the curve, gradient, rect offset, keyframe and style wrappers
 * and checks their results against the native records behind them. ManagedError turns a raised
 * script exception into text, so tables of calls can be compared with the expected class and
 * message. Several tests call Cleanup first to get a wrapper without a record; from then on the
 * accessors must raise instead of reading freed memory, until Init makes a new record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/ImmediateGui/GUIStyle.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Scripts/EngineApi/ValueWrappers.h"

// The internal calls behind the script classes that own a curve, a gradient, offsets or a style.
namespace
{
using ScriptKey = TavixEngine::Keyframe;

// "Namespace.Class: message" of the managed exception the call raised; empty when it raised none.
std::string ManagedError(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        System::String* message = e.Object()->get_Message();
        return VortanClassFullName(e.Object()->m_VortanClass) + ": " + (message != nullptr ? message->ToUtf8() : "");
    }
    return "";
}

// The text after the colon is the exception's message, here the name of the check that refused the
// call.
constexpr const char* kGetRef = "System.NullReferenceException: GetRef";
constexpr const char* kGetKey = "System.IndexOutOfRangeException: GetKey";

// Goes through the script constructor, so the keys pass the same sorting and filtering as those
// given by a script. The infinity modes keep their defaults.
TavixEngine::AnimationCurve* CurveOf(std::initializer_list<ScriptKey> keys)
{
    auto* array = System::ArrayOf<ScriptKey>::New(static_cast<int64_t>(keys.size()));
    std::copy(keys.begin(), keys.end(), array->Data());
    return TavixEngine::AnimationCurve::New(array);
}
} // namespace

TEST(ValueWrapperBindings, CurveKeysAreSortedAndNonFiniteOnesDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four keys go in: one has a NaN time and one an infinite value, and both are dropped. The two
    // left arrive as 2 then 1 and must come out as 1 then 2.
    TavixEngine::AnimationCurve* curve = CurveOf({{2, 20, 0, 0}, {nan, 5, 0, 0}, {1, 10, 0, 0}, {3, inf, 0, 0}});
    ASSERT_EQ(curve->get_length(), 2);
    EXPECT_EQ(curve->get_Item(0).time, 1.0f);
    EXPECT_EQ(curve->get_Item(1).time, 2.0f);
    System::ArrayOf<ScriptKey>* keys = curve->GetKeys();
    ASSERT_EQ(keys->Length(), 2);
    EXPECT_EQ(keys->Data()[0].value, 10.0f);
    EXPECT_EQ(keys->Data()[1].value, 20.0f);
    // At a key's own time the curve must return that key's value exactly, whatever the
    // interpolation between keys does.
    EXPECT_EQ(curve->Evaluate(1.0f), 10.0f);
    EXPECT_EQ(curve->Evaluate(2.0f), 20.0f);

    TavixEngine::AnimationCurve* empty = VortanNew<TavixEngine::AnimationCurve>();
    EXPECT_EQ(empty->get_length(), 0);
    // A curve without keys answers with an array of length 0, so script code can loop over it
    // without a null check.
    ASSERT_NE(empty->GetKeys(), nullptr);
    EXPECT_EQ(empty->GetKeys()->Length(), 0);
    const AnimationCurve& record = *GetScriptingNativeRecord<AnimationCurve>(empty);
    EXPECT_EQ(record.m_PreInfinity, 2);
    EXPECT_EQ(record.m_PostInfinity, 2);
    EXPECT_EQ(record.m_RotationOrder, 4);
}

TEST(ValueWrapperBindings, CurveCallsRaiseForBadIndexesAndMissingCurves)
{
    TavixEngine::AnimationCurve* curve = CurveOf({{0, 1, 0, 0}, {1, 2, 0, 0}});
    // Has one key, so index 0 would be valid if the curve had not been freed. Its failure can then
    // come from the missing record alone.
    TavixEngine::AnimationCurve* freed = CurveOf({{0, 1, 0, 0}});
    freed->Cleanup();
    freed->Cleanup(); // a second clean-up finds nothing to free
    ScriptKey key{};
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* error;
    };
    // The order of the checks shows in the pairs: -1 gives the index error even for a freed or
    // null curve, because a negative index needs no curve to be refused, while 0 gets past that
    // test and fails on the missing record. The null receivers go through the static internal
    // call, as calling a member function on a null pointer is undefined in C++.
    const Case cases[] = {
        {"index 1", [&] { key = curve->get_Item(1); }, ""},
        {"index 2", [&] { curve->get_Item(2); }, kGetKey},
        {"index -1", [&] { curve->get_Item(-1); }, kGetKey},
        {"index -1 before the curve is looked at", [&] { freed->get_Item(-1); }, kGetKey},
        {"index -1 of a null receiver", [&] { TavixEngine::AnimationCurve::INTERNAL_CALL_GetKey_Internal(nullptr, -1, key); }, kGetKey},
        {"index 0 of a freed curve", [&] { freed->get_Item(0); }, kGetRef},
        {"index 0 of a null receiver", [&] { TavixEngine::AnimationCurve::INTERNAL_CALL_GetKey_Internal(nullptr, 0, key); }, kGetRef},
        {"Evaluate", [&] { freed->Evaluate(0); }, kGetRef},
        {"get_length", [&] { freed->get_length(); }, kGetRef},
        {"GetKeys", [&] { freed->GetKeys(); }, kGetRef},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManagedError(c.call), c.error) << c.what;
    // Set by the first case, the one that succeeds; the failing cases with a null receiver get the
    // same key and must leave it alone.
    EXPECT_EQ(key.time, 1.0f);
    EXPECT_EQ(key.value, 2.0f);

    // Cleanup does not end the wrapper's life: Init attaches a fresh, empty curve to the same
    // script object.
    freed->Init(nullptr); // a new curve for the same object
    EXPECT_EQ(freed->get_length(), 0);
}

TEST(ValueWrapperBindings, GradientStartsWithTheDefaultKeys)
{
    auto* gradient = VortanNew<TavixEngine::Gradient>();
    const Gradient* record = GetScriptingNativeRecord<Gradient>(gradient);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_NumColorKeys, 2);
    EXPECT_EQ(record->m_NumAlphaKeys, 2);
    EXPECT_EQ(record->m_Mode, Gradient::kModeBlend);
    // The first clean-up clears the pointer, which is what lets the second one return without
    // freeing anything again.
    gradient->Cleanup();
    EXPECT_EQ(gradient->nativePtr, nullptr);
    gradient->Cleanup();
}

TEST(ValueWrapperBindings, RectOffsetEdgesAndSums)
{
    auto* offset = VortanNew<TavixEngine::RectOffset>();
    // Or-ing the four edges gives 0 only if each of them is 0.
    EXPECT_EQ(offset->get_left() | offset->get_right() | offset->get_top() | offset->get_bottom(), 0);
    offset->set_left(3);
    offset->set_right(-7);
    offset->set_top(10);
    offset->set_bottom(5);
    EXPECT_EQ(offset->get_left(), 3);
    EXPECT_EQ(offset->get_right(), -7);
    EXPECT_EQ(offset->get_top(), 10);
    EXPECT_EQ(offset->get_bottom(), 5);
    // The sums keep the sign: 3 + (-7) = -4 across, and 10 + 5 = 15 down.
    EXPECT_EQ(offset->get_horizontal(), -4);
    EXPECT_EQ(offset->get_vertical(), 15);

    offset->Cleanup();
    // Getters, setters and both sums are listed, so an accessor that skips the record check is
    // named by its index in the failure.
    const std::function<void()> accessors[] = {
        [&] { offset->get_left(); },   [&] { offset->set_left(1); },   [&] { offset->get_right(); },
        [&] { offset->set_right(1); }, [&] { offset->get_top(); },     [&] { offset->set_top(1); },
        [&] { offset->get_bottom(); }, [&] { offset->set_bottom(1); }, [&] { offset->get_horizontal(); },
        [&] { offset->get_vertical(); },
    };
    for (size_t i = 0; i < std::size(accessors); ++i)
        EXPECT_EQ(ManagedError(accessors[i]), kGetRef) << "accessor " << i;
}

TEST(ValueWrapperBindings, KeyframeConstructorsAndTangentMode)
{
    // Starts at 9 in each member, so the zero slopes below must come from the two-argument
    // constructor.
    ScriptKey key{9, 9, 9, 9};
    key.ctor(1, 2);
    EXPECT_EQ(key.GetTime(), 1.0f);
    EXPECT_EQ(key.GetValue(), 2.0f);
    EXPECT_EQ(key.GetInSlope(), 0.0f);
    EXPECT_EQ(key.GetOutSlope(), 0.0f);
    // The mode is not kept: reading it back gives 0, and the key's other members stay as they
    // were.
    key.SetTangentMode(3);
    EXPECT_EQ(key.GetTangentMode(), 0);
    EXPECT_EQ(key.GetTime(), 1.0f);
    key.ctorFull(1, 2, 3, 4);
    EXPECT_EQ(key.GetOutSlope(), 4.0f);
}

// A copied style takes every member, the ones never stored included, and stays independent.
TEST(ValueWrapperBindings, StyleCopiesAreWholeAndIndependent)
{
    auto* style = VortanNew<TavixEngine::GUIStyle>();
    GUIStyle& record = *GetScriptingNativeRecord<GUIStyle>(style);
    record.m_Name = "box";
    record.m_ClipOffset = {3, 4};
    record.m_Padding = {1, 2, 3, 4};
    TavixEngine::GUIStyle* copy = TavixEngine::GUIStyle::NewCopy(style);
    GUIStyle& copied = *GetScriptingNativeRecord<GUIStyle>(copy);
    // Two separate records are needed; if they were shared, freeing one style would take the
    // other's data with it.
    EXPECT_NE(&copied, &record);
    EXPECT_EQ(std::string(copied.m_Name.c_str()), "box");
    // The clip offset is absent from stored data, so a copy made by writing and reading back would
    // lose it.
    EXPECT_EQ(copied.m_ClipOffset.y, 4.0f);
    EXPECT_TRUE(copied.m_Padding == record.m_Padding);
    record.m_Name = "changed";
    EXPECT_EQ(std::string(copied.m_Name.c_str()), "box");
    // A null source raises in the copy constructor instead of giving a default style.
    EXPECT_EQ(ManagedError([] { TavixEngine::GUIStyle::NewCopy(nullptr); }), kGetRef);
}
