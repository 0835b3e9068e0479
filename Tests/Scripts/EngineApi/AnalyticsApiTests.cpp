/*
 * Drives the analytics script API from parameter dictionaries down to the JSON of the engine event
 * and the result codes of sending. CustomEventData owns the link to an engine event, and ParamsOf
 * reads that event's parameters back as text. Analytics keeps one static handler that is created
 * on the first send, so tests that send must clear it between setups. AnalyticsScope supplies a
 * configured engine manager where a test needs one. The tracker test builds its parameters from
 * objects and member paths, then sends them through the same static handler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Platform/ScriptRuntime/VortanDecimal.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/TavixAnalyticsManager.h"
#include "Scripts/EngineApi/Analytics.h"
#include "Scripts/EngineApi/AnalyticsTracker.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
using namespace TavixEngine::Analytics;
using TavixEngine::Analytics::UserCustomEvent;

namespace
{
// The "custom_params" object of the engine event a script's event data holds.
std::string ParamsOf(CustomEventData* data)
{
    auto* event = static_cast<UserCustomEvent*>(data->m_EventData);
    // The link is null once the event data has been disposed, so this text shows up in a failed
    // comparison instead of a crash.
    if (event == nullptr)
        return "<destroyed>";
    event->SetTimestamp(1);
    const std::string json = core::ToStd(TavixEngine::CloudWebService::CloudServiceEvent::ToJsonText(*event, 0, "analytics"));
    const size_t at = json.find("\"custom_params\":");
    // The searched key is 16 characters long with its quotes and colon, so the value begins at +
    // 16. Taking 17 off the length also drops the closing brace of the whole document, which
    // relies on custom_params being its last member.
    return at == std::string::npos ? "<none>" : json.substr(at + 16, json.size() - at - 17);
}

ParameterDictionary* Dictionary()
{
    return ParameterDictionary::New();
}

// The analytics manager in its slot while the scope lives, its handler configured by the document.
class AnalyticsScope
{
public:
    // The manager takes its slot and creates its analytics before the document is dispatched, so
    // the settings find something to configure.
    explicit AnalyticsScope(const char* config)
    {
        m_Manager = NewObject<TavixAnalyticsManager>();
        SetManagerBySlot(kTavixAnalyticsManagerSlot, m_Manager);
        m_Manager->GetOrCreateAnalytics();
        TavixEngine::Connect::GetConnectClient()->GetRegistry().Dispatch(config);
    }
    ~AnalyticsScope()
    {
        // The slot is emptied before the manager is freed, so it never points at a destroyed
        // object.
        SetManagerBySlot(kTavixAnalyticsManagerSlot, nullptr);
        DestroyAndFreeObject(m_Manager);
    }
    // A copy would hold the same manager pointer and destroy it a second time.
    AnalyticsScope(const AnalyticsScope&) = delete;
    AnalyticsScope& operator=(const AnalyticsScope&) = delete;

private:
    TavixAnalyticsManager* m_Manager = nullptr;
};

// A handler made while the scope lives is forgotten after it (its finalizer lets the engine's go).
struct HandlerReset
{
    HandlerReset() { Analytics::s_Implementation = nullptr; }
    ~HandlerReset()
    {
        if (Analytics::s_Implementation != nullptr)
            Analytics::s_Implementation->Dispose();
        Analytics::s_Implementation = nullptr;
    }
};
} // namespace

// Dictionary values go by their exact run-time type into the engine event, in insertion order;
// enumerations and structures by their text; a float through the decimal, so 0.1f arrives as 0.1.
TEST(AnalyticsApi, DictionaryValuesByTheirExactType)
{
    ParameterDictionary* values = Dictionary();
    values->Add(Text("s"), Text("x"));
    // A character is sent as its code, so 'A' arrives as the number 65 and not as text.
    values->Add(Text("c"), VortanBoxValue(u'A'));
    values->Add(Text("sb"), VortanBoxValue(int8_t(-1)));
    values->Add(Text("b"), VortanBoxValue(uint8_t(255)));
    values->Add(Text("i16"), VortanBoxValue(int16_t(-2)));
    values->Add(Text("u16"), VortanBoxValue(uint16_t(65535)));
    values->Add(Text("i"), VortanBoxValue(int32_t(-3)));
    values->Add(Text("u"), VortanBoxValue(uint32_t(4294967295u)));
    values->Add(Text("l"), VortanBoxValue(int64_t(-4)));
    values->Add(Text("ul"), VortanBoxValue(uint64_t(5)));
    values->Add(Text("t"), VortanBoxValue(true));
    values->Add(Text("f"), VortanBoxValue(0.1f));
    // The conversion to decimal keeps seven significant digits of a float: 16777216 is rounded to
    // 16777220. The double below does not show this rounding.
    values->Add(Text("big"), VortanBoxValue(16777216.0f));
    values->Add(Text("d"), VortanBoxValue(0.25));
    values->Add(Text("m"), VortanBoxValue(System::Decimal::op_Explicit(-1.5f)));
    values->Add(Text("e"), VortanBoxValue(TavixEngine::PlayMode::StopSameLayer));
    values->Add(Text("v"), VortanBoxValue(TavixEngine::Vector2{1.0f, 2.5f}));
    // A null value is kept as the text "null" in quotes, not as a JSON null.
    values->Add(Text("n"), nullptr);
    CustomEventData* data = VortanNew<CustomEventData>(Text("level_done"));
    data->Add(values);
    // The expected text lists the keys in the order they were added above. The vector's part comes
    // from TextOf, so this test does not fix how a vector is formatted.
    EXPECT_EQ(ParamsOf(data), R"({"s":"x","c":65,"sb":-1,"b":255,"i16":-2,"u16":65535,"i":-3,"u":4294967295,"l":-4,"ul":5,)"
                              R"("t":true,"f":0.1,"big":16777220.0,"d":0.25,"m":-1.5,"e":"StopSameLayer","v":")" +
                                  TextOf(TavixEngine::Vector2{1.0f, 2.5f}) + R"(","n":"null"})");

    // A key added before keeps its first value.
    EXPECT_FALSE(data->Add(Text("i"), Text("again")));
    EXPECT_NE(ParamsOf(data).find(R"("i":-3,)"), std::string::npos);
    data->Dispose();
}

// Values the event cannot carry raise, naming the type or the decimal's overflow; an event used
// after its engine event went raises the engine's text.
TEST(AnalyticsApi, RefusedValuesAndReleasedEvents)
{
    struct Case
    {
        System::Object* value;
        const char* raised;
    };
    // The decimal has no form for NaN or infinity, and its largest magnitude is about 7.9e28, so
    // -1e30 overflows too.
    const Case cases[] = {
        {Dictionary(), "System.ArgumentException: Invalid type: System.Collections.Generic.Dictionary"},
        {VortanBoxValue(std::numeric_limits<float>::quiet_NaN()), "System.OverflowException: "},
        {VortanBoxValue(std::numeric_limits<float>::infinity()), "System.OverflowException: "},
        {VortanBoxValue(-1e30f), "System.OverflowException: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raised);
        ParameterDictionary* values = Dictionary();
        values->Add(Text("ok"), VortanBoxValue(int32_t(1)));
        values->Add(Text("bad"), c.value);
        CustomEventData* data = VortanNew<CustomEventData>(Text("refused"));
        // rfind with position 0 matches only at the start, which makes this a prefix test. The
        // call after << runs only when the expectation fails, to show the full text.
        EXPECT_EQ(Raised([&] { data->Add(values); }).rfind(c.raised, 0), 0u) << Raised([&] { data->Add(values); });
        data->Dispose();
    }
    // Tiny floats become zero rather than failing.
    CustomEventData* tiny = VortanNew<CustomEventData>(Text("tiny"));
    // A decimal holds at most 28 places after the point, so 1e-30 rounds to zero and the add still
    // succeeds.
    EXPECT_TRUE(tiny->Add(Text("z"), 1e-30f));
    EXPECT_EQ(ParamsOf(tiny), R"({"z":0.0})");

    // Disposing twice must be harmless; the add after it finds no engine event and raises.
    tiny->Dispose();
    tiny->Dispose();
    EXPECT_EQ(Raised([&] { tiny->Add(Text("late"), int32_t(1)); }), "System.NullReferenceException: UserCustomEvent has already been destroyed");
    TavixAnalyticsHandler* handler = VortanNew<TavixAnalyticsHandler>();
    EXPECT_EQ(Raised([&] { handler->CustomEvent(tiny); }), "System.NullReferenceException: UserCustomEvent is null");
    // The cast picks the overload that takes a name, since a bare nullptr would fit the event
    // overload equally well.
    EXPECT_EQ(Raised([&] { handler->CustomEvent(static_cast<System::String*>(nullptr)); }),
              "System.NullReferenceException: customEventName is null");
    handler->Dispose();
}

// The result codes seen from scripts: an empty name raises before any handler exists; without the
// engine's analytics every send answers 1; with it, the service's limits answer theirs.
TEST(AnalyticsApi, CustomEventResultCodes)
{
    HandlerReset reset;
    EXPECT_EQ(Raised([] { Analytics::CustomEvent(Text(""), nullptr); }).rfind("System.ArgumentException", 0), 0u);
    // The name is checked before a handler is made, so the refused call leaves the static field
    // null.
    EXPECT_EQ(Analytics::s_Implementation, nullptr);
    EXPECT_EQ(Analytics::CustomEvent(Text("no_engine")), Analytics::kNoHandler);
    TavixAnalyticsHandler* first = Analytics::s_Implementation;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Analytics::CustomEvent(Text("no_engine"), Dictionary()), Analytics::kNoHandler);
    // The handler made by the first send is reused by later ones and not replaced.
    EXPECT_EQ(Analytics::GetHandler(), first);

    // The handler made without an engine manager is dropped here, so that the next send creates
    // one while the manager is in its slot.
    Analytics::s_Implementation->Dispose();
    Analytics::s_Implementation = nullptr;
    {
        AnalyticsScope scope(R"({"analytics":{"enabled":false}})");
        EXPECT_EQ(Analytics::CustomEvent(Text("off")), 2);
    }
    Analytics::s_Implementation->Dispose();
    Analytics::s_Implementation = nullptr;
    // The limits are two events an hour and one item per event. Being declared after reset, this
    // scope ends first, and the handler is disposed once the manager is gone.
    AnalyticsScope scope(R"({"analytics":{"enabled":true,"events":{"custom_event":{"max_event_per_hour":2,"max_num_of_items":1}}}})");
    ParameterDictionary* two = Dictionary();
    two->Add(Text("a"), VortanBoxValue(int32_t(1)));
    two->Add(Text("b"), VortanBoxValue(int32_t(2)));
    // Two items exceed the limit of one, giving 3. The refused event does not use up the hourly
    // allowance: the next two sends still succeed, and only the one after them gets 5.
    EXPECT_EQ(Analytics::CustomEvent(Text("wide"), two), 3);
    EXPECT_EQ(Analytics::CustomEvent(Text("one")), 0);
    EXPECT_EQ(Analytics::CustomEvent(Text("two")), 0);
    EXPECT_EQ(Analytics::CustomEvent(Text("three")), 5);
}

// The tracker's values: static texts, and dotted paths walked property first, then field; bad paths
// raise the null-reference exception; renaming a parameter clears what was built.
TEST(AnalyticsApi, TrackerPathsAndHash)
{
    HandlerReset reset;
    ScriptGameObject player("Player");
    player->get_transform()->set_position(TavixEngine::Vector3{1.5f, 2.0f, 3.0f});
    // Builds a tracked field that reads its value from a member path on a target object.
    auto field = [&](const char* name, TavixEngine::Object* target, const char* path) {
        TrackedField* tracked = VortanNew<TrackedField>();
        tracked->m_ParamName = Text(name);
        tracked->m_Target = target;
        tracked->m_FieldPath = Text(path);
        return tracked;
    };
    AnalyticsTracker* tracker = VortanNew<AnalyticsTracker>();
    tracker->m_EventName = Text("tracked");
    tracker->m_TrackableProperty->m_Fields = TrackedPropertySet::FieldList::New();
    tracker->m_TrackableProperty->m_Fields->Add(field("x", player.Get(), "transform.position.x"));
    tracker->m_TrackableProperty->m_Fields->Add(field("name", player.Get(), "name"));
    // With m_DoStatic set, the value is the static text, so neither a target nor a path is needed.
    TrackedField* fixed = field("level", nullptr, "");
    fixed->m_DoStatic = true;
    fixed->m_StaticString = Text("3");
    tracker->m_TrackableProperty->m_Fields->Add(fixed);
    // A field without a target adds no entry, which is why four fields give a count of 3. Its name
    // still takes part in the hash below.
    tracker->m_TrackableProperty->m_Fields->Add(field("gone", nullptr, "name"));
    tracker->BuildParameters();
    EXPECT_EQ(tracker->m_Dict->get_Count(), 3);
    auto entry = [&](const char* name) { return VortanCast<System::String>(tracker->m_Dict->get_Item(Text(name)))->ToUtf8(); };
    EXPECT_EQ(entry("x"), TextOf(1.5f));
    EXPECT_EQ(entry("name"), "Player");
    EXPECT_EQ(entry("level"), "3");

    // The expected hash starts at 17 and, for each name in list order, is multiplied by 23 and has
    // the name's hash added. The sum is done unsigned because it may wrap, which is undefined for
    // signed integers.
    int32_t hash = 17;
    for (const char* name : {"x", "name", "level", "gone"})
        hash = static_cast<int32_t>(static_cast<uint32_t>(hash) * 23u + static_cast<uint32_t>(Text(name)->GetHashCode()));
    EXPECT_EQ(tracker->m_TrackableProperty->ComputeHash(), hash);
    EXPECT_EQ(tracker->m_PrevDictHash, hash);

    // Same names: the entries stay; a renamed one clears the rest first.
    tracker->m_Dict->set_Item(Text("extra"), Text("kept"));
    tracker->BuildParameters();
    EXPECT_TRUE(tracker->m_Dict->ContainsKey(Text("extra")));
    // The new name changes the hash, so it no longer equals m_PrevDictHash and the dictionary is
    // emptied before it is filled again.
    fixed->m_ParamName = Text("stage");
    tracker->BuildParameters();
    EXPECT_FALSE(tracker->m_Dict->ContainsKey(Text("extra")));
    EXPECT_FALSE(tracker->m_Dict->ContainsKey(Text("level")));
    EXPECT_TRUE(tracker->m_Dict->ContainsKey(Text("stage")));

    // In turn: an empty segment, an empty path, a member that does not exist, a step through the
    // null parent of a root object, and a very long unknown name.
    for (const std::string& path : {std::string("transform..x"), std::string(""), std::string("transform.nothing"),
                                    std::string("transform.parent.name"), std::string(4096, 'a') + ".b"})
    {
        SCOPED_TRACE(path.substr(0, 40));
        TrackedField* bad = field("bad", player.Get(), path.c_str());
        EXPECT_EQ(Raised([&] { bad->GetValue(); }).rfind("System.NullReferenceException", 0), 0u);
    }

    // Trigger 0: the life-cycle handlers send nothing; TriggerEvent does (no engine analytics: 1).
    EXPECT_EQ(Analytics::s_Implementation, nullptr);
    // A send creates the static handler, so a handler that is still null proves that Start sent
    // nothing.
    tracker->Start();
    EXPECT_EQ(Analytics::s_Implementation, nullptr);
    tracker->TriggerEvent();
    EXPECT_NE(Analytics::s_Implementation, nullptr);
}
