#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Services/Analytics/PerfEvent.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Runtime/Services/TavixAnalyticsManager.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"
#include "Tests/Runtime/Services/Connect/HoldingClient.h"

using namespace TavixEngine::Analytics;
using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;
using ConnectTests::HoldingClient;

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

std::string Json(CloudServiceEvent& event)
{
    event.SetTimestamp(1);
    const core::string text = CloudServiceEvent::ToJsonText(event, 0, "analytics");
    return std::string(text.data(), text.size());
}

// A handler on a client that keeps every event it is given.
class AnalyticsTest : public testing::Test
{
protected:
    AnalyticsTest() { m_Analytics->Register(); }
    ~AnalyticsTest() override { m_Analytics->Release(); }
    void Configure(const char* document) { m_Client.GetRegistry().Dispatch(document); }
    TavixEngine::Connect::PersistentValues& Values() { return m_Client.GetPersistentValues(); }

    MovableClock m_Clock;
    HoldingClient m_Client;
    TavixAnalytics* m_Analytics = new TavixAnalytics(&m_Client);
};
} // namespace

TEST(UserCustomEvent, ParametersKeepTheirOrderKindAndSize)
{
    UserCustomEvent event("level_done");
    EXPECT_TRUE(event.AddString("b", "xyz"));
    EXPECT_TRUE(event.AddInt32("a", -3));
    EXPECT_FALSE(event.AddBool("b", true)); // the first value stays, nothing is counted
    EXPECT_TRUE(event.AddUInt32("u", 4000000000u));
    EXPECT_TRUE(event.AddInt64("i", -5000000000));
    EXPECT_TRUE(event.AddDouble("d", 0.5));
    EXPECT_TRUE(event.AddBool("f", false));
    EXPECT_EQ(event.GetItemCount(), 6u);
    EXPECT_EQ(event.GetTotalSize(), (1u + 3) + (1 + 4) + (1 + 4) + (1 + 8) + (1 + 8) + (1 + 1));
    EXPECT_EQ(Json(event), R"({"type":"custom","ts":1,"name":"level_done","custom_params":{"b":"xyz","a":-3,"u":4000000000,)"
                           R"("i":-5000000000,"d":0.5,"f":false}})");

    UserCustomEvent bare("");
    EXPECT_EQ(Json(bare), R"({"type":"custom","ts":1,"name":""})");
}

TEST(UserCustomEvent, DoublesWithoutAJsonFormAreWrittenAsNull)
{
    UserCustomEvent event("numbers");
    event.AddDouble("nan", std::nan(""));
    event.AddDouble("up", std::numeric_limits<double>::infinity());
    event.AddDouble("down", -std::numeric_limits<double>::infinity());
    event.AddDouble("tiny", std::numeric_limits<double>::denorm_min());
    event.AddString(std::string(300, 'n').c_str(), "");
    const std::string json = Json(event);
    EXPECT_NE(json.find(R"("nan":null,"up":null,"down":null,"tiny":)"), std::string::npos) << json;
    EXPECT_NE(json.find(std::string(300, 'n')), std::string::npos);
    EXPECT_EQ(event.GetTotalSize(), 3u + 8 + 2 + 8 + 4 + 8 + 4 + 8 + 300);
}

// Each parameter kind's exact text, the values at their edges; the escapes and the long texts also
// make the printed line outgrow its first storage more than once.
TEST(UserCustomEvent, EveryKindIsWrittenByteForByte)
{
    struct Case
    {
        const char* what;
        void (*add)(UserCustomEvent&);
        std::string params;
    };
    const std::string quotes(400, '"');
    const std::string escapedQuotes = [&] {
        std::string text;
        for (size_t i = 0; i < quotes.size(); ++i)
            text += "\\\"";
        return text;
    }();
    const Case cases[] = {
        {"ints",
         [](UserCustomEvent& e) {
             e.AddInt32("lo", INT32_MIN);
             e.AddInt32("hi", INT32_MAX);
             e.AddInt32("zero", 0);
         },
         R"("lo":-2147483648,"hi":2147483647,"zero":0)"},
        {"unsigned",
         [](UserCustomEvent& e) {
             e.AddUInt32("max", UINT32_MAX);
             e.AddUInt32("one", 1);
         },
         R"("max":4294967295,"one":1)"},
        {"64-bit",
         [](UserCustomEvent& e) {
             e.AddInt64("lo", INT64_MIN);
             e.AddInt64("hi", INT64_MAX);
         },
         R"("lo":-9223372036854775808,"hi":9223372036854775807)"},
        {"doubles",
         [](UserCustomEvent& e) {
             e.AddDouble("a", 0.1);
             e.AddDouble("b", -0.0);
             e.AddDouble("c", 1e300);
             e.AddDouble("d", -2.5e-7);
             e.AddDouble("e", 3.0);
             e.AddDouble("f", std::nan(""));
         },
         R"("a":0.1,"b":0.0,"c":1e300,"d":-2.5e-7,"e":3.0,"f":null)"},
        {"bools",
         [](UserCustomEvent& e) {
             e.AddBool("yes", true);
             e.AddBool("no", false);
         },
         R"("yes":true,"no":false)"},
        {"escapes", [](UserCustomEvent& e) { e.AddString("q\"k", "a\"b\\c/d\n\t\r\b\f\x01\x1f\xc3\xa9"); },
         R"("q\"k":"a\"b\\c/d\n\t\r\b\f\u0001\u001F)" "\xc3\xa9\""},
        // The script side's text for a missing value.
        {"missing",
         [](UserCustomEvent& e) {
             e.AddString("gone", "null");
             e.AddString("empty", "");
         },
         R"("gone":"null","empty":"")"},
        {"long text",
         [](UserCustomEvent& e) {
             e.AddString("q", std::string(400, '"').c_str());
             e.AddString(std::string(300, 'k').c_str(), "v");
         },
         "\"q\":\"" + escapedQuotes + "\",\"" + std::string(300, 'k') + "\":\"v\""},
    };
    for (const Case& c : cases)
    {
        UserCustomEvent event("level_done");
        c.add(event);
        EXPECT_EQ(Json(event), R"({"type":"custom","ts":1,"name":"level_done","custom_params":{)" + c.params + "}}")
            << c.what;
    }
}

TEST(PerfEvent, TimingsAreWrittenAsDoubles)
{
    PerfEvent event;
    event.sceneName = "Level1";
    event.backgroundTime = 0.5f;
    event.integrateTime = 1.25f;
    event.mainThreadIntegrateTime = 0.25f;
    event.totalTime = 2.0f;
    EXPECT_EQ(Json(event), R"({"type":"sceneLoadingTime","ts":1,"scene_name":"Level1","background_time":0.5,)"
                           R"("integrate_time":1.25,"ts_integrate_time":0.25,"total_time":2.0})");
}

TEST_F(AnalyticsTest, LimitsGiveTheirResultCodes)
{
    const std::string longText(499, 'x');
    const struct
    {
        int parameters;         // int32 parameters "p0".. added
        size_t stringLength;    // then one string "a" of this length, when not 0
        int32_t result;
    } cases[] = {
        {10, 0, kAnalyticsResultOk},
        {11, 0, kAnalyticsResultTooManyItems},
        {0, 499, kAnalyticsResultOk},                // "a" and 499 bytes: 500
        {0, 500, kAnalyticsResultSizeLimitReached},
        {11, 600, kAnalyticsResultTooManyItems},     // the item count is checked first
    };
    for (const auto& c : cases)
    {
        UserCustomEvent event("limits");
        for (int i = 0; i < c.parameters; ++i)
            event.AddInt32(("p" + std::to_string(i)).c_str(), i);
        if (c.stringLength != 0)
            event.AddString("a", std::string(c.stringLength, 'x').c_str());
        EXPECT_EQ(m_Analytics->SendCustomEvent(event), c.result) << c.parameters << " " << c.stringLength;
    }
    // Only the two accepted events were counted and handed on.
    EXPECT_EQ(Values().customEventCount, 2u);
    EXPECT_EQ(m_Client.Pending().size(), 2u);
}

TEST_F(AnalyticsTest, TheHourlyWindowCountsAcceptedEventsOnly)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(m_Analytics->SendCustomEventName("tick"), kAnalyticsResultOk) << i;
    EXPECT_EQ(m_Analytics->SendCustomEventName("tick"), kAnalyticsResultTooManyRequests);
    EXPECT_EQ(Values().customEventCount, 100u);
    m_Clock.Advance(3599);
    EXPECT_EQ(m_Analytics->SendCustomEventName("tick"), kAnalyticsResultTooManyRequests);
    m_Clock.Advance(1); // 3,600,000 ms after the window start
    EXPECT_EQ(m_Analytics->SendCustomEventName("tick"), kAnalyticsResultOk);
    EXPECT_EQ(Values().customEventCount, 1u);
    EXPECT_EQ(Values().customEventTimeMs, m_Clock.Seconds() * 1000);

    // A window that starts in the future (the clock went back) is not held against the sender.
    Values().customEventTimeMs = (m_Clock.Seconds() + 600) * 1000;
    Values().customEventCount = 100;
    EXPECT_EQ(m_Analytics->SendCustomEventName("tick"), kAnalyticsResultOk);
    EXPECT_EQ(Values().customEventCount, 1u);
    EXPECT_EQ(m_Client.PendingJson().back(), R"({"type":"custom","ts":)" + std::to_string(m_Clock.Seconds() * 1000) +
                                                 R"(,"name":"tick"})");
}

TEST_F(AnalyticsTest, TheConfigurationSetsTheSwitchAndTheLimits)
{
    Configure(R"({"analytics":{"enabled":true,"events":{"custom_event":{"max_event_per_hour":2,"max_num_of_items":1,)"
              R"("max_total_items_size":8}}}})");
    EXPECT_EQ(m_Analytics->GetConfig().maxEventsPerHour.load(), 2u);
    UserCustomEvent two("two");
    two.AddBool("a", true);
    two.AddBool("b", true);
    EXPECT_EQ(m_Analytics->SendCustomEvent(two), kAnalyticsResultTooManyItems);
    UserCustomEvent big("big");
    big.AddInt64("abc", 1); // 3 + 8
    EXPECT_EQ(m_Analytics->SendCustomEvent(big), kAnalyticsResultSizeLimitReached);
    EXPECT_EQ(m_Analytics->SendCustomEventName("x"), kAnalyticsResultOk);
    EXPECT_EQ(m_Analytics->SendCustomEventName("x"), kAnalyticsResultOk);
    EXPECT_EQ(m_Analytics->SendCustomEventName("x"), kAnalyticsResultTooManyRequests);

    Configure(R"({"analytics":{"enabled":false}})");
    EXPECT_EQ(m_Analytics->SendCustomEventName("x"), kAnalyticsResultAnalyticsDisabled);
    EXPECT_EQ(m_Analytics->SendCustomEvent(two), kAnalyticsResultAnalyticsDisabled);
    EXPECT_EQ(Values().customEventCount, 2u);
    EXPECT_EQ(m_Analytics->GetConfig().maxItems.load(), 1u); // a missing member keeps its value
}

TEST_F(AnalyticsTest, DocumentsOfWrongShapesReadByTheReadersRules)
{
    const struct
    {
        const char* document;
        bool enabled;
        uint32_t perHour;
    } cases[] = {
        {R"({"analytics":[1,2]})", true, 100},                                        // not an object: nothing
        {R"({"analytics":"off"})", true, 100},
        {R"({"other":{"enabled":false}})", true, 100},
        {R"({"analytics":{"enabled":"no"}})", false, 100},                            // a text reads as false
        {R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":"9"}}}})", true, 9},    // a decimal text reads as its number
        {R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":-4}}}})", true, 0},     // no negative count
        {R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":1e40}}}})", true, 4294967295u}, // the largest count
        {R"({"analytics":{"events":[{"custom_event":1}]}})", true, 100},
        {R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":7}}})", true, 100},  // does not parse
    };
    for (const auto& c : cases)
    {
        HoldingClient client;
        TavixAnalytics* analytics = new TavixAnalytics(&client);
        analytics->Register();
        client.GetRegistry().Dispatch(c.document);
        EXPECT_EQ(analytics->IsEnabled(), c.enabled) << c.document;
        EXPECT_EQ(analytics->GetConfig().maxEventsPerHour.load(), c.perHour) << c.document;
        analytics->Release();
    }
}

TEST_F(AnalyticsTest, TimingsAreReportedWhileEnabled)
{
    SceneLoadTimingCallbacks().Invoke<float, float, float, float, const core::string&>(0.5f, 1.25f, 0.25f, 2.0f, "Level1");
    ASSERT_EQ(m_Client.PendingJson().size(), 1u);
    EXPECT_NE(m_Client.PendingJson()[0].find(R"("scene_name":"Level1","background_time":0.5,"integrate_time":1.25,)"
                                             R"("ts_integrate_time":0.25,"total_time":2.0)"),
              std::string::npos);
    // A loaded scene the scene manager does not know gives nothing.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Invoke<int, void*, int>(12345, nullptr, 2);
    Configure(R"({"analytics":{"enabled":false}})");
    SceneLoadTimingCallbacks().Invoke<float, float, float, float, const core::string&>(1, 1, 1, 1, "Level2");
    EXPECT_EQ(m_Client.PendingJson().size(), 1u);
}

TEST_F(AnalyticsTest, ReleasingTheLastReferenceLeavesTheListsAndTheRegistry)
{
    const uint32_t scenes = EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().GetCount();
    const uint32_t timings = SceneLoadTimingCallbacks().GetCount();
    const int32_t registryReferences = m_Client.GetRegistry().GetRefCount();
    TavixAnalytics* second = new TavixAnalytics(&m_Client);
    second->Register();
    second->AddRef();
    EXPECT_EQ(m_Client.GetRegistry().GetRefCount(), registryReferences + 1);
    second->Release();
    EXPECT_EQ(EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().GetCount(), scenes + 1);
    second->Release();
    EXPECT_EQ(EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().GetCount(), scenes);
    EXPECT_EQ(SceneLoadTimingCallbacks().GetCount(), timings);
    EXPECT_EQ(m_Client.GetRegistry().GetRefCount(), registryReferences);
    EXPECT_EQ(m_Client.GetRegistry().GetListeners("analytics").GetCount(), 1u); // the fixture's own
}

TEST(TavixAnalyticsManager, TheFirstSessionStartOrAScriptRequestMakesTheOneHandler)
{
    TavixAnalyticsManager* manager = NewObject<TavixAnalyticsManager>();
    EXPECT_EQ(manager->GetAnalytics(), nullptr);
    FixedCallbackList& sessions = EngineCallbackTable::Instance().sessionStateCallbacks();
    sessions.Invoke<int, uint64_t, int64_t>(TavixEngine::Connect::kSessionPaused, 1, 0);
    EXPECT_EQ(manager->GetAnalytics(), nullptr);
    sessions.Invoke<int, uint64_t, int64_t>(TavixEngine::Connect::kSessionStarted, 1, 0);
    TavixAnalytics* made = manager->GetAnalytics();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsRegistered());
    sessions.Invoke<int, uint64_t, int64_t>(TavixEngine::Connect::kSessionStarted, 2, 0);
    EXPECT_EQ(manager->GetOrCreateAnalytics(), made);
    DestroyAndFreeObject(manager);

    TavixAnalyticsManager* scripted = NewObject<TavixAnalyticsManager>();
    TavixAnalytics* early = scripted->GetOrCreateAnalytics();
    sessions.Invoke<int, uint64_t, int64_t>(TavixEngine::Connect::kSessionStarted, 3, 0);
    EXPECT_EQ(scripted->GetAnalytics(), early);
    DestroyAndFreeObject(scripted);
}
