/*
 * Checks how a table of arguments becomes the fields of a tween component. NormaliseArguments
 * copies a table under lower-case keys, QueueAndAttach completes the copy, queues it and adds a
 * component, and that component finds its table in the pending list and reads it as it wakes.
 * Problems in a direct call are raised to the caller, while those met on waking appear in the log.
 * The pending list is static and keeps its tables, so the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/AddComponent.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenTestSupport.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
using System::Collections::Hashtable;

namespace
{
class TweenArguments : public testing::Test
{
protected:
    void SetUp() override { ClearPendingTables(); }
    void TearDown() override { ClearPendingTables(); }

    // A table completed as a creator completes it, then queued on the host (the component wakes at once).
    Tweener* Queue(TavixEngine::GameObject* host, Hashtable* table)
    {
        // The tween is fetched as the last one on the host, which relies on components being
        // listed in the order they were added. A host that already carries tweens therefore still
        // yields the new one.
        Tweener::QueueAndAttach(host, Tweener::NormaliseArguments(table));
        System::ArrayOf<Tweener*>* tweens = host->GetComponentsOfType<Tweener>();
        return tweens->Data()[tweens->Length() - 1];
    }
};
} // namespace

TEST(TweenTexts, SharedTextsAndDerivedKeysFollowTheirRules)
{
    // Each text of the list is lower-case, and only the aliases share a text.
    for (const char* text : kTweenTexts)
    {
        System::String* managed = System::String::New(text);
        // This compares references, not characters: lower-casing must hand back the same string
        // object when there is nothing to change.
        EXPECT_EQ(managed->ToLowerInvariant(), managed) << text;
        int same = 0;
        for (const char* other : kTweenTexts)
            same += std::string(text) == other ? 1 : 0;
        // The inner loop also meets the text itself, so a count of 1 means that no other entry has
        // the same characters.
        EXPECT_EQ(same, 1) << text << " is written twice";
    }
    // One word serves as an argument key and also as a kind or variant. Changing the key's text
    // without its alias breaks these pairs.
    EXPECT_STREQ(KindColour, KeyColour);
    EXPECT_STREQ(VariantColour, KeyColour);
    EXPECT_STREQ(KindScale, KeyScale);
    EXPECT_STREQ(VariantScale, KeyScale);
    EXPECT_STREQ(VariantPosition, KeyPosition);
    EXPECT_STREQ(VariantRotation, KeyRotation);
    EXPECT_STREQ(VariantTo, KeyEndValue);
    // Callback keys are built from the callback's own key plus a suffix, so the constant and the
    // computed form must agree or a callback's argument is looked up under the wrong key.
    EXPECT_EQ(std::string(KeyOnStepArgument), std::string(KeyOnStep) + ArgumentSuffix);
    EXPECT_EQ(CallbackHostKey(TweenText(KeyOnFinish))->ToUtf8(), std::string(KeyOnFinish) + KeyHost);
    EXPECT_EQ(CallbackArgumentKey(TweenText(KeyOnStep))->ToUtf8(), KeyOnStepArgument);
    // The single-axis values are the texts of the axis keys: distinct one-letter texts.
    EXPECT_STRNE(KeyX, KeyY);
    EXPECT_STRNE(KeyY, KeyZ);
}

TEST_F(TweenArguments, MakingATableRefusesOddCountsAndRepeatedKeys)
{
    // Keys and values alternate, so four items make two entries.
    auto* items = System::ArrayOf<System::Object*>::New(4);
    items->Data()[0] = Text(KeyDuration);
    items->Data()[1] = Box(2.0f);
    items->Data()[2] = Text(KeyStartDelay);
    items->Data()[3] = Box(0.5f);
    Hashtable* table = Tweener::MakeArguments(items);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_Count(), 2);
    EXPECT_EQ(VortanUnbox<float>(table->get_Item(TweenText(KeyStartDelay))), 0.5f);

    LogCapture log;
    // The third item is a key without a value. An odd count is answered with null and one logged
    // error, not with an exception.
    auto* odd = System::ArrayOf<System::Object*>::New(3);
    odd->Data()[0] = Text(KeyDuration);
    odd->Data()[1] = Box(2.0f);
    odd->Data()[2] = Text(KeyStartDelay);
    EXPECT_EQ(Tweener::MakeArguments(odd), nullptr);
    EXPECT_EQ(log.CountContaining("odd number", kLogTypeError), 1u);

    // Now both keys are the duration key. Unlike the odd count, a repeated key raises.
    items->Data()[2] = Text(KeyDuration);
    EXPECT_EQ(Raised([&] { Tweener::MakeArguments(items); }), "System.ArgumentException: Item has already been added.");
    EXPECT_EQ(Raised([&] { Tweener::NormaliseArguments(nullptr); }), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(TweenArguments, NormalisingLowerCasesKeysIntoTheCopyAndTurnsNumbersIntoFloatsInTheCallersTable)
{
    // One entry for each treatment: an int and a double that become floats, a text that passes
    // through and a 64-bit integer that keeps its type.
    Hashtable* caller = Table({{"DURATION", VortanBoxValue<int32_t>(2)},
                               {"Delay", VortanBoxValue<double>(0.25)},
                               {"Label", Text("spin")},
                               {"count", VortanBoxValue<int64_t>(3)}});
    Hashtable* normal = Tweener::NormaliseArguments(caller);
    ASSERT_NE(normal, caller);
    // Normalising has a side effect: the converted number is written back to the table passed in.
    // A caller that reads its own entry as an int afterwards would find a float.
    EXPECT_TRUE(VortanIsBoxOf<float>(caller->get_Item(Text("DURATION")))) << "the caller's own key holds a float now";
    EXPECT_EQ(VortanUnbox<float>(caller->get_Item(Text("DURATION"))), 2.0f);
    EXPECT_EQ(VortanUnbox<float>(caller->get_Item(Text("Delay"))), 0.25f);
    // Lookup is case-sensitive, so the lower-case key is found only in the copy.
    EXPECT_FALSE(caller->ContainsKey(Text(KeyDuration))) << "the caller's keys stay as written";
    EXPECT_EQ(VortanUnbox<float>(normal->get_Item(Text(KeyDuration))), 2.0f);
    EXPECT_EQ(VortanUnbox<float>(normal->get_Item(Text(KeyStartDelay))), 0.25f);
    EXPECT_TRUE(VortanIsBoxOf<int64_t>(normal->get_Item(Text("count")))) << "other number types stay";
    EXPECT_EQ(VortanCast<System::String>(normal->get_Item(Text(KeyLabel)))->ToUtf8(), "spin");

    // The two keys differ as written but both become "duration", so adding the second to the copy
    // fails.
    EXPECT_EQ(Raised([&] { Tweener::NormaliseArguments(Table({{"Duration", Box(1.0f)}, {"duration", Box(2.0f)}})); }),
              "System.ArgumentException: Item has already been added.");
    // A null value already fails here, before any tween is made.
    EXPECT_EQ(Raised([&] { Tweener::NormaliseArguments(Table({{"label", nullptr}})); }), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(TweenArguments, TheWokenComponentReadsItsTableWithDefaultsForWhatIsAbsent)
{
    ScriptGameObject host("Host");
    // The capital D and the int go through Queue, so the component finds the value under
    // "duration" as the float 2.
    Tweener* tween = Queue(host.Get(), Table({{"Duration", VortanBoxValue<int32_t>(2)},
                                              {KeyKind, Text(KindMove)},
                                              {KeyVariant, Text(VariantTo)},
                                              {KeyLabel, Text("slide")},
                                              {KeyUseLocal, VortanBoxValue(true)}}));
    ASSERT_NE(tween, nullptr);
    ASSERT_NE(tween->arguments, nullptr);
    EXPECT_EQ(tween->duration, 2.0f);
    EXPECT_EQ(tween->kind->ToUtf8(), KindMove);
    EXPECT_EQ(tween->variant->ToUtf8(), VariantTo);
    EXPECT_EQ(tween->label->ToUtf8(), "slide");
    // The caller gave no id, so one was made while the table was queued; its text has 36
    // characters.
    EXPECT_EQ(tween->tweenId->Length(), 36);
    EXPECT_TRUE(tween->useLocal);
    // From here on the fields checked were not in the table and must hold their defaults or
    // starting values.
    EXPECT_EQ(tween->startDelay, TweenDefaults::delay);
    EXPECT_EQ(tween->easeCurve, TweenDefaults::easeCurve);
    EXPECT_EQ(tween->repeatMode, RepeatMode::None) << "no repeat is not a default of the record";
    EXPECT_EQ(tween->coordFrame, TweenDefaults::coordFrame);
    EXPECT_EQ(tween->colourProperty, TweenDefaults::colourProperty);
    EXPECT_FALSE(tween->unscaledTime);
    EXPECT_FALSE(tween->hasRigidBody);
    EXPECT_FALSE(tween->running);
    EXPECT_EQ(tween->progress, 0.0f);
    EXPECT_EQ(tween->ownTransform, host->get_transform());
    EXPECT_TRUE(tween->easeFunction.IsSet());
    // The default curve has already been turned into a function on waking, bound to this tween as
    // its owner.
    EXPECT_EQ(tween->easeFunction.curve, &EaseCurves::ExponentialOut);
    EXPECT_EQ(tween->easeFunction.owner, tween);
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 1) << "the table stays queued while its tween lives";
    // The caller's table named no host: queueing added the entry, and it is by this entry that the
    // component finds its table.
    EXPECT_EQ(tween->arguments->get_Item(TweenText(KeyHost)), host.Get());
}

TEST_F(TweenArguments, EachComponentTakesTheNewestTableQueuedForItsObject)
{
    ScriptGameObject host("Host");
    ScriptGameObject other("Other");
    // Both tables name the same host. The first tween has read its values before the second table
    // is queued, so it keeps 1.5.
    Tweener* first = Queue(host.Get(), Table({{KeyDuration, Box(1.5f)}, {KeyTweenId, Text("mine")}}));
    Tweener* second = Queue(host.Get(), Table({{KeyDuration, Box(3.0f)}}));
    EXPECT_EQ(first->duration, 1.5f);
    EXPECT_EQ(first->tweenId->ToUtf8(), "mine") << "a caller's id stays";
    EXPECT_EQ(second->duration, 3.0f);
    EXPECT_NE(second->tweenId->ToUtf8(), "mine");
    // Reading a table does not take it off the list, which is why an older table can still be
    // found below.
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 2);

    // A table naming another object as its host is not this component's: it takes the older one.
    Tweener* third = Queue(host.Get(), Table({{KeyDuration, Box(9.0f)}, {KeyHost, other.Get()}}));
    // The host given in the table is kept, so the newest table, with 9, belongs to the other
    // object. The search passes over it and stops at the next one for this host, with 3.
    EXPECT_EQ(third->duration, 3.0f);
    // The same table object is shared by both tweens, not a copy of it.
    EXPECT_EQ(third->arguments, second->arguments);
}

TEST_F(TweenArguments, AMissingHostRaisesBeforeTheTableIsQueued)
{
    Hashtable* table = Tweener::NormaliseArguments(Table({{KeyDuration, Box(1.0f)}}));
    EXPECT_EQ(Raised([&] { Tweener::QueueAndAttach(nullptr, table); }), "System.NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 0);
    // The host is checked before the id is written, so after a failure the table is as the caller
    // left it.
    EXPECT_FALSE(table->ContainsKey(TweenText(KeyTweenId))) << "nothing of the table was completed either";

    // A destroyed object is not a null pointer, yet it must fail exactly as null does and leave
    // nothing in the list.
    auto* gone = VortanNew<TavixEngine::GameObject>(System::String::New("Gone"));
    TavixEngine::Object::DestroyImmediate(gone, false);
    EXPECT_EQ(Raised([&] { Tweener::QueueAndAttach(gone, table); }), "System.NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 0);
}

TEST_F(TweenArguments, ValuesOfTheWrongTypeFailAtTheirRead)
{
    // The failure leaves the component's Awake: the engine reports it as the exception it was.
    ScriptGameObject host("Host");
    const struct
    {
        const char* key;
        System::Object* value;
        const char* raised;
    } cases[] = {
        {KeyDuration, Text("long"), "InvalidCastException"},
        {KeyStartDelay, VortanBoxValue(true), "InvalidCastException"},
        {KeyUseLocal, Box(1.0f), "InvalidCastException"},
        {KeyKind, Box(1.0f), "InvalidCastException"},
        {KeyHost, Text("Host"), "InvalidCastException"},
        {KeyEaseCurve, nullptr, "NullReferenceException"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The table of the previous case names the same host and could be found again.
        ClearPendingTables();
        // This table skips normalising and queueing, so its values reach the component unconverted
        // and the host has to be entered by hand. The null ease curve needs this route, as
        // normalising would refuse it first.
        Hashtable* table = Table({{KeyDuration, Box(1.0f)}, {KeyHost, host.Get()}});
        // Adds the faulty entry or, for the duration and host keys, replaces the good one.
        table->set_Item(TweenText(c.key), c.value);
        Tweener::PendingTables()->Add(table);
        LogCapture log;
        Tweener* tween = host->AddComponentOfType<Tweener>();
        // One exception per case: the first failing read ends the reading. For the host key the
        // failure comes while the table is still being searched for.
        EXPECT_EQ(log.CountContaining(c.raised, kLogTypeException), 1u);
        // The component exists although its waking failed, so it is removed before the next case.
        TavixEngine::Object::DestroyImmediate(tween, false);
    }
    // No table for the woken component: its first read fails.
    ClearPendingTables();
    LogCapture log;
    // The component is added directly, with nothing queued. The search leaves its arguments null
    // and the failure is logged, not raised to this caller.
    Tweener* orphan = host->AddComponentOfType<Tweener>();
    EXPECT_EQ(orphan->arguments, nullptr);
    EXPECT_EQ(log.CountContaining("NullReferenceException", kLogTypeException), 1u);
}

// The warning names what was given and the number read in its place.
TEST_F(TweenArguments, EnumerationsReadByValueOrMemberNameAndFallBackWithAWarning)
{
    ScriptGameObject host("Host");
    // Names match whatever their case, but must otherwise be the member's exact name: "_emission"
    // gives 2, while "Emission" falls back to 0. For "local" the value read equals the default 1,
    // so only the warning shows that the name was not recognised.
    const struct
    {
        const char* key;
        System::Object* value;
        int expected;
        const char* warning; // null: none
    } cases[] = {
        {KeyEaseCurve, VortanBoxValue(EaseCurve::BounceOut), 24, nullptr},
        {KeyEaseCurve, Text("ELASTICINOUT"), 31, nullptr},
        {KeyEaseCurve, Text("linear"), 21, nullptr},
        // The same name again, in its own text and then in another case: read as the first time.
        {KeyEaseCurve, Text("linear"), 21, nullptr},
        {KeyEaseCurve, Text("LINEAR"), 21, nullptr},
        {KeyEaseCurve, Text("wobble"), 16, "Tween easing curve: wobble not supported, using the default: 16"},
        // A whole number has become a float by now: not the enumeration.
        {KeyEaseCurve, Box(3.0f), 16, "Tween easing curve: 3 not supported, using the default: 16"},
        {KeyEaseCurve, VortanBoxValue(EaseCurve::None), 32, nullptr},
        {KeyRepeatMode, Text("pingpong"), 2, nullptr},
        {KeyRepeatMode, VortanBoxValue(RepeatMode::Restart), 1, nullptr},
        {KeyRepeatMode, Text("forever"), 0, "Tween repeat mode: forever not supported, using the default: 0"},
        {KeyRepeatMode, Box(1.0f), 0, "Tween repeat mode: 1 not supported, using the default: 0"},
        {KeyCoordFrame, Text("World"), 0, nullptr},
        {KeyCoordFrame, Text("local"), 1, "Tween coordinate frame: local not supported, using the default: 1"},
        {KeyCoordFrame, Box(0.0f), 1, "Tween coordinate frame: 0 not supported, using the default: 1"},
        {KeyColourProperty, Text("_emission"), 2, nullptr},
        {KeyColourProperty, Text("Emission"), 0, "Tween colour property: Emission not supported, using the default: 0"},
    };
    for (const auto& c : cases)
    {
        // Keys repeat between cases, so the trace needs the value's text as well. It also means
        // that no case here may hold a null value.
        SCOPED_TRACE(std::string(c.key) + " " + VortanCallVirtual<&System::Object::ToString>(c.value)->ToUtf8());
        ClearPendingTables();
        LogCapture log;
        Tweener* tween = Queue(host.Get(), Table({{c.key, c.value}}));
        // No case expects -1, so a value that was not read cannot pass by chance.
        int read = -1;
        if (std::string(c.key) == KeyEaseCurve)
            read = static_cast<int>(tween->easeCurve);
        else if (std::string(c.key) == KeyRepeatMode)
            read = static_cast<int>(tween->repeatMode);
        else if (std::string(c.key) == KeyCoordFrame)
            read = static_cast<int>(tween->coordFrame);
        else
            read = static_cast<int>(tween->colourProperty);
        EXPECT_EQ(read, c.expected);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        if (c.warning == nullptr)
        {
            EXPECT_EQ(log.CountContaining("not supported", kLogTypeWarning), 0u);
        }
        else
        {
            // The warning must be the only entry in the log. This check stops the test on failure
            // because the first entry is read next.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.warning);
            EXPECT_EQ(entries[0].logType, kLogTypeWarning);
        }
        TavixEngine::Object::DestroyImmediate(tween, false);
    }
}

TEST_F(TweenArguments, TheRigidBodyFlagAndACurveOutsideTheCatalogue)
{
    ScriptGameObject host("Body");
    core::string error;
    // The body is added before the tween, since the tween looks for it as it wakes.
    ASSERT_NE(AddComponentByName(NativeOfGameObject(host.Get()), "Rigidbody", &error), nullptr) << error.c_str();
    Tweener* tween = Queue(host.Get(), Table({{KeyEaseCurve, VortanBoxValue(EaseCurve::None)}}));
    EXPECT_TRUE(tween->hasRigidBody);
    EXPECT_FALSE(tween->easeFunction.IsSet()) << "32 selects no curve";
    // Calling an unset ease function raises; it does not return a value.
    EXPECT_EQ(Raised([&] { tween->easeFunction(0.0f, 1.0f, 0.5f); }), "System.NullReferenceException: Object reference not set to an instance of an object");

    // Out of 0..31 either way leaves the bound curve as it was.
    tween->easeCurve = EaseCurve::Linear;
    // Assigning easeCurve changes only the number. The function in use changes when
    // SelectEaseFunction runs.
    tween->SelectEaseFunction();
    tween->easeCurve = static_cast<EaseCurve>(-1);
    tween->SelectEaseFunction();
    // Linear is still in use after -1: halfway from 0 to 10 is 5.
    EXPECT_EQ(tween->easeFunction(0.0f, 10.0f, 0.5f), 5.0f);
    tween->easeCurve = static_cast<EaseCurve>(33);
    tween->SelectEaseFunction();
    // 33 is just past the number for no curve, and linear again stays: a quarter of the way gives
    // 2.5.
    EXPECT_EQ(tween->easeFunction(0.0f, 10.0f, 0.25f), 2.5f);
}
