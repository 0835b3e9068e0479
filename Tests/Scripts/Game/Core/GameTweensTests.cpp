/*
 * Checks that the fluent tween builder yields the same argument tables as the alternating key and
 * value lists it stands in for, and that the checked lookups raise one common error. Each table
 * case builds both forms, turns them into text entry by entry and compares the texts; objects
 * handed in by the caller are then compared by pointer, because the text does not show identity.
 * The remaining tests read enum names back through the parser and compare lookup errors with the
 * one VortanNotNull raises.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace Game;
using EngineApiTests::Raised;
using Support::EaseCurve;
using Support::RepeatMode;
using Support::TweenText;
using System::Collections::Hashtable;

namespace
{
// The table the game wrote before the builder: alternating keys and values, as the library takes them.
Hashtable* ListTable(std::initializer_list<System::Object*> items)
{
    // The items must come in pairs, key before value, because the array is handed over flat and
    // MakeArguments forms the entries from it.
    auto* array = System::ArrayOf<System::Object*>::New(static_cast<int32_t>(items.size()));
    int32_t at = 0;
    for (System::Object* item : items)
        array->Data()[at++] = item;
    return Support::Tweener::MakeArguments(array);
}

// One entry as a comparable text: the key, the value's class and its content.
std::string Describe(System::Object* key, System::Object* value)
{
    // The class name is part of the text so that an int and a float of the same value stay
    // different: a boxed 1 and a boxed 1.0f must not pass for each other. The key is cast without
    // a check and has to be a string.
    std::string text = static_cast<System::String*>(key)->ToUtf8() + " = " + VortanClassFullName(value->m_VortanClass) + " ";
    // Each type is tested before its unboxing, and the class test for strings comes last, before
    // the cast.
    if (VortanIsBoxOf<float>(value))
        return text + std::to_string(VortanUnbox<float>(value));
    if (VortanIsBoxOf<int32_t>(value))
        return text + std::to_string(VortanUnbox<int32_t>(value));
    if (VortanIsBoxOf<bool>(value))
        return text + (VortanUnbox<bool>(value) ? "true" : "false");
    if (value->m_VortanClass == System::String::StaticClass())
        return text + static_cast<System::String*>(value)->ToUtf8();
    // Other objects all read alike here, so a test that cares which object is stored must compare
    // pointers itself.
    return text + "object";
}

std::string Entries(Hashtable* table)
{
    // The entries are joined in the order of the walk, so two equal texts also mean the same order
    // of entries.
    std::string text;
    Support::TweenTable::ForEachEntry(table, [&](System::Object* key, System::Object* value) { text += Describe(key, value) + "\n"; });
    return text;
}

System::String* Key(const char* key)
{
    return TweenText(key);
}

System::String* Receiver(const char* callback)
{
    // The receiver's key is derived from the callback's key, so the lists below name the callback
    // and not a second constant.
    return Support::CallbackHostKey(TweenText(callback));
}
} // namespace

TEST(GameTweens, EachChainFillsTheTableItsAlternatingListDid)
{
    using namespace Support;
    auto* host = VortanNew<TavixEngine::GameObject>(System::String::New("Tween Host"));
    auto* message = Texts::Managed("Settled");
    // One box used by both forms, so the test can tell whether the builder passes it on or boxes
    // the value anew.
    System::Object* shared = VortanBoxValue(0.35f);
    struct Case
    {
        const char* what;
        // Both forms are functions, so each table is built only when its case runs. The lambdas
        // capture the locals above by reference, which must therefore outlive the loop.
        std::function<Hashtable*()> chain;
        std::function<Hashtable*()> list;
    };
    const Case cases[] = {
        {"a tap's move: x, y, z of the target, floats, the two callbacks",
         [&] { return Tween::MoveTo(host, TavixEngine::Vector3(1.0f, 2.5f, -3.0f)).Seconds(0.3f).OnBegin("Go").OnFinish("Arrived").Build(); },
         [&] {
             return ListTable({Key(KeyX), VortanBoxValue(1.0f), Key(KeyY), VortanBoxValue(2.5f), Key(KeyZ), VortanBoxValue(-3.0f), Key(KeyDuration),
                               VortanBoxValue(0.3f), Key(KeyOnBegin), Texts::Managed("Go"), Key(KeyOnFinish), Texts::Managed("Arrived")});
         }},
        {"whole numbers stay ints, a single axis, a delay",
         [&] { return Tween::ScaleTo(host).Y(2).Seconds(1).Delay(0.5f).Build(); },
         [&] { return ListTable({Key(KeyY), VortanBoxValue(2), Key(KeyDuration), VortanBoxValue(1), Key(KeyStartDelay), VortanBoxValue(0.5f)}); }},
        {"curves and repeat modes by their member names, local coordinates",
         [&] { return Tween::Table().Ease(EaseCurve::QuadraticOut).Repeat(RepeatMode::PingPong).Local().Build(); },
         [&] {
             return ListTable({Key(KeyEaseCurve), Texts::Managed("QuadraticOut"), Key(KeyRepeatMode), Texts::Managed("PingPong"), Key(KeyUseLocal),
                               VortanBoxValue(true)});
         }},
        {"receivers and the finish argument in the order given, boxes and messages passed as they are",
         [&] {
             return Tween::RotateTo(host).OnStepTo(host).OnStep("Step").OnFinishTo(host).OnFinishArgument(host).Seconds(shared).OnFinish(message).Build();
         },
         [&] {
             return ListTable({Receiver(KeyOnStep), host, Key(KeyOnStep), Texts::Managed("Step"), Receiver(KeyOnFinish), host,
                               Support::CallbackArgumentKey(TweenText(KeyOnFinish)), host, Key(KeyDuration), shared, Key(KeyOnFinish), message});
         }},
    };
    for (const Case& c : cases)
    {
        Hashtable* built = c.chain();
        Hashtable* listed = c.list();
        // The listed table is the reference: the builder has to match its keys, value classes,
        // contents and order.
        EXPECT_EQ(Entries(built), Entries(listed)) << c.what;
        // Objects handed in are the very objects in the table.
        Support::TweenTable::ForEachEntry(listed, [&](System::Object* key, System::Object* value) {
            // Only these three are compared by pointer. The other values are boxed or created
            // separately for each form, so equal content is all that can be asked of them.
            if (value == host || value == shared || value == message)
            {
                EXPECT_EQ(built->get_Item(key), value) << c.what;
            }
        });
    }
    // A chain without any setting yields an empty table, so the builder adds no defaults of its
    // own.
    EXPECT_EQ(Entries(Tween::Table().Build()), "");
}

TEST(GameTweens, EveryCurveAndRepeatModeNameReadsBackAsItsMember)
{
    // The loop casts every number below the count to a curve, so a new member inside that range is
    // covered without a change here.
    for (int32_t number = 0; number < Support::kEaseCurveCount; ++number)
    {
        const auto curve = static_cast<EaseCurve>(number);
        EaseCurve parsed = EaseCurve::None;
        EXPECT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(Texts::Managed(Tween::CurveName(curve)), parsed)) << number;
        EXPECT_EQ(parsed, curve) << Tween::CurveName(curve);
    }
    for (RepeatMode mode : {RepeatMode::None, RepeatMode::Restart, RepeatMode::PingPong})
    {
        // Starting from Restart means that None and PingPong can only match if the parser wrote
        // its result. For Restart itself the returned flag is what shows success.
        RepeatMode parsed = RepeatMode::Restart;
        EXPECT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(Texts::Managed(Tween::RepeatName(mode)), parsed));
        EXPECT_EQ(parsed, mode) << Tween::RepeatName(mode);
    }
}

TEST(GameManaged, CheckedLookupsRaiseTheReceiverChecksError)
{
    // The reference error is taken from the receiver check itself, so the lookups must match its
    // whole text, not merely the exception class.
    const std::string expected = Raised([] { VortanNotNull<TavixEngine::GameObject>(nullptr); });
    // rfind with position 0 matches only at the start of the text, so this is a test for the
    // prefix.
    EXPECT_EQ(expected.rfind("System.NullReferenceException", 0), 0u) << expected;

    auto* bare = VortanNew<TavixEngine::GameObject>(System::String::New("Bare"));
    EXPECT_EQ(Raised([] { Checked<TavixEngine::GameObject>(nullptr); }), expected);
    EXPECT_EQ(Raised([] { ComponentOf<TavixEngine::AudioSource>(static_cast<TavixEngine::GameObject*>(nullptr)); }), expected);
    // The object exists but has no AudioSource, and the missing component raises the same error as
    // a null receiver. The next line reaches the same object through its transform.
    EXPECT_EQ(Raised([&] { ComponentOf<TavixEngine::AudioSource>(bare); }), expected);
    EXPECT_EQ(Raised([&] { ComponentOf<TavixEngine::AudioSource>(bare->get_transform()); }), expected);
    EXPECT_EQ(Raised([] { ChildOf(nullptr, 0); }), expected);
    // The success path: the lookup returns the very component the object holds, not an equal one.
    EXPECT_EQ(ComponentOf<TavixEngine::Transform>(bare), bare->get_transform());
}
