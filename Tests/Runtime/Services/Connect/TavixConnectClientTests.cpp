#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"
#include "Runtime/Services/Connect/ApplicationEvents.h"
#include "Runtime/Services/Connect/DeviceInfoEvent.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Runtime/Services/Connect/ConnectClientFixture.h"
#include "Tests/Runtime/Services/Connect/HoldingClient.h"

using namespace TavixEngine::Connect;
using namespace TavixEngine::CloudWebService;
using namespace ConnectTests;

namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// A client whose state handlers only note that they ran and take their state: the state table alone.
class StateTableClient : public BaseTavixConnectClient
{
public:
    StateTableClient(int32_t state, bool enabled, bool configReceived, bool sessionChanged)
    {
        m_State.store(state);
        m_Enabled.store(enabled);
        m_ConfigReceived.store(configReceived);
        m_SessionChanged = sessionChanged;
    }
    int32_t ran = -1;
    bool reenter = false;
    bool reentered = true;

protected:
    CloudServiceHandler* CreateServiceHandler() override { return nullptr; }
    void Ran(int32_t state)
    {
        ran = state;
        m_State.store(state);
        if (reenter)
            reentered = ChangeState(kStateStopped);
    }
    void OnStart() override { Ran(kStateStarted); }
    void OnRequestConfig() override { Ran(kStateRequestingConfig); }
    void OnRun() override { Ran(kStateRunning); }
    void OnPause() override { Ran(kStatePaused); }
    void OnStop() override { Ran(kStateStopped); }
};

constexpr int64_t kTimestamp = 1800000000123;

std::string Json(CloudServiceEvent& event, uint32_t version)
{
    event.SetTimestamp(kTimestamp);
    const core::string text = CloudServiceEvent::ToJsonText(event, version, "analytics");
    return std::string(text.data(), text.size());
}

class ConnectClientTest : public testing::Test
{
protected:
    void StartSession(TavixConnectClient& client, uint64_t id, int64_t elapsed = 0)
    {
        client.SessionStateChanged(kSessionStarted, id, elapsed);
    }
    bool RunUntilState(TavixConnectClient& client, int32_t state)
    {
        return RunFramesUntil(&ConnectEnvironment::Frame, [&] { return client.GetState() == state; });
    }
    bool RunUntilPosted(const std::string& text)
    {
        const bool found =
            RunFramesUntil(&ConnectEnvironment::Frame, [&] { return m_Server.PostedText().find(text) != std::string::npos; });
        if (!found)
            ADD_FAILURE() << text << " not in:\n" << m_Server.PostedText().substr(0, 3000);
        return found;
    }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
    AnalyticsServer m_Server;
};
} // namespace

TEST(ConnectClientStates, ChangeStateFollowsTheTable)
{
    constexpr int32_t kRefused = -1;
    const struct
    {
        int32_t current;
        int32_t requested;
        bool enabled;
        bool configReceived;
        bool sessionChanged;
        int32_t effective;
    } cases[] = {
        {0, 0, true, false, false, kRefused},  {0, 1, true, false, false, 1},  {0, 3, true, false, false, kRefused},
        {5, 1, true, false, false, 1},         {5, 4, true, false, false, kRefused},
        {1, 1, true, false, false, kRefused},  {1, 3, true, false, false, 2},  {1, 4, true, false, false, kRefused},
        {1, 5, true, false, false, 5},         {1, 2, true, false, false, 2},
        {2, 3, true, false, false, 3},         {2, 3, false, false, false, 4}, {2, 5, true, false, false, 5},
        {2, 4, true, false, false, 4},
        {3, 4, true, true, false, 4},          {3, 2, true, true, false, 2},   {3, 1, true, true, false, 1},
        {3, 5, true, true, false, 5},          {3, 3, true, true, false, kRefused},
        {4, 3, true, true, false, 3},          {4, 3, true, false, false, 2},  {4, 3, true, true, true, 2},
        {4, 5, true, true, false, 5},          {4, 1, true, true, false, 1},
    };
    for (const auto& c : cases)
    {
        StateTableClient client(c.current, c.enabled, c.configReceived, c.sessionChanged);
        const bool ran = client.ChangeState(c.requested);
        EXPECT_EQ(ran, c.effective != kRefused) << c.current << " -> " << c.requested;
        EXPECT_EQ(client.ran, c.effective) << c.current << " -> " << c.requested;
        EXPECT_EQ(client.GetState(), c.effective != kRefused ? c.effective : c.current);
    }
}

TEST(ConnectClientStates, AChangeFromInsideAStateIsRefused)
{
    StateTableClient client(BaseTavixConnectClient::kStateNone, true, false, false);
    client.reenter = true;
    EXPECT_TRUE(client.ChangeState(BaseTavixConnectClient::kStateStarted));
    EXPECT_FALSE(client.reentered);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateStarted);
    client.reenter = false;
    EXPECT_TRUE(client.ChangeState(BaseTavixConnectClient::kStateStopped)); // the mark was cleared
}

TEST(ConnectEvents, ApplicationEventsHaveTheirShapes)
{
    AppStartEvent start;
    AppStopEvent stop;
    AppInstallEvent install("5.5.0", "");
    AppInstallEvent both("5.5.0", "1.2");
    AppUpdateEvent update;
    update.applicationVersion = "2.0";
    AppRunningEvent running;
    running.duration = 1;
    running.localTimeOffsetMs = -3600000;
    AppRunningEvent partial;
    partial.duration = 7;
    partial.playDuration = 3;
    DeviceInfoEvent advertising("ads-1", true);
    const struct
    {
        CloudServiceEvent* event;
        uint32_t version;
        const char* json;
    } cases[] = {
        {&start, 0, R"({"type":"appStart","ts":1800000000123})"},
        {&start, 1, R"({"type":"analytics.appStart.v1","msg":{"ts":1800000000123}})"},
        {&stop, 0, R"({"type":"appStop","ts":1800000000123})"},
        {&install, 0, R"({"type":"appInstall","ts":1800000000123,"tavix_ver":"5.5.0"})"},
        {&both, 0, R"({"type":"appInstall","ts":1800000000123,"tavix_ver":"5.5.0","app_ver":"1.2"})"},
        {&update, 0, R"({"type":"appUpdate","ts":1800000000123,"app_ver":"2.0"})"},
        {&running, 0, R"({"type":"appRunning","ts":1800000000123,"duration":1,"local_time_offset":-3600000})"},
        {&partial, 0, R"({"type":"appRunning","ts":1800000000123,"duration":7,"play_duration":3,"local_time_offset":0})"},
        {&advertising, 0, R"({"type":"deviceInfo","ts":1800000000123,"adsid":"ads-1","ads_tracking":true})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(*c.event, c.version), c.json);
    EXPECT_EQ(start.GetFlags(), static_cast<int32_t>(kEventFlagSendNow));
    EXPECT_EQ(running.GetFlags(), 0);
    EXPECT_EQ(advertising.GetFlags(), static_cast<int32_t>(kEventFlagSaveNow));
}

TEST(ConnectEvents, TheFullDeviceDescriptionLeavesOutAnAbsentVrDevice)
{
    DeviceInfoEvent event;
    CollectDeviceInfo(event);
    const std::string json = Json(event, 0);
    EXPECT_EQ(json.find("vr_device"), std::string::npos);
    const char* ordered[] = {"\"os_ver\"", "\"engine_ver\":\"", "\"debug_build\"", "\"device_info_hash\"", "\"make\":\"iPhonePlayer\"",
                             "\"cpu_count\"", "\"screen\"", "\"lang\"", "\"sensors\"", "\"license_type\"", "\"gfx_flags\""};
    size_t at = 0;
    for (const char* member : ordered)
    {
        const size_t found = json.find(member, at);
        ASSERT_NE(found, std::string::npos) << member << " in " << json;
        at = found;
    }
    EXPECT_EQ(event.sensors & 6u, 6u);
    EXPECT_EQ(event.gfxTextureFormats & 1u, 1u);
    EXPECT_EQ(event.gfxFlags & ((1u << 0) | (1u << 14)), (1u << 0) | (1u << 14));
    EXPECT_EQ(event.flags & 0xC0000840u, 0xC0000840u); // bits 6, 11, 30, 31
    EXPECT_EQ(event.deviceInfoHash, DeviceInfoFingerprint(event));
    DeviceInfoEvent changed;
    changed.applicationVersion = "another";
    EXPECT_NE(DeviceInfoFingerprint(changed), event.deviceInfoHash);
}

TEST(ConnectEvents, GraphicsVersionLosesTheDriverTextOnlyBehindSomething)
{
    const struct
    {
        const char* version;
        const char* driver;
        const char* result;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"Vulkan Metal", "Metal", "Vulkan"},
        {"Metal", "Metal", "Metal"},           // at index 0
        {"xMesa", "Mesa", "xMesa"},            // at index 1
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "absent", "OpenGL ES 3.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsVersionWithoutDriver(c.version, c.driver), core::string(c.result)) << c.version;
}

TEST(ConnectEvents, LocalTimeOffsetIsNegativeEastOfUtc)
{
    const char* saved = getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    constexpr int64_t kJanuary = 1767225600; // 2026-01-01 00:00 UTC, no daylight saving anywhere north
    const struct
    {
        const char* zone;
        int32_t offset;
    } cases[] = {{"UTC0", 0}, {"CET-1", -3600000}, {"EST5", 18000000}, {"<+14>-14", -50400000}};
    for (const auto& c : cases)
    {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(LocalTimeOffsetAt(kJanuary), c.offset) << c.zone;
    }
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ConnectDelivery, EventsWithoutAHandlerWaitInOrderWithTheirKind)
{
    HoldingClient client(1);
    AppStartEvent first;
    AppStopEvent second;
    AppStartEvent third;
    EXPECT_TRUE(client.SendEvent(first, "analytics", 1, true)); // immediate, but no handler yet
    EXPECT_TRUE(client.SendEvent(second, "analytics", 0, false));
    EXPECT_TRUE(client.SendEvent(third, "analytics", 2, false));
    const std::vector<EventRecord*> pending = client.Pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_NE(std::string(pending[0]->GetJson().c_str()).find("analytics.appStart.v1"), std::string::npos);
    EXPECT_EQ(pending[0]->GetKind(), kEventKindConfigured);
    EXPECT_EQ(pending[0]->GetFlags(), kEventFlagSendNow);
    EXPECT_EQ(pending[1]->GetKind(), 1); // no version while the client speaks 1
    EXPECT_EQ(pending[2]->GetKind(), kEventKindLines);
    EXPECT_GT(first.GetTimestamp(), 0);
}

TEST_F(ConnectClientTest, ASessionRunsThroughConfigurationPauseAndResume)
{
    m_Server.SetConfig(R"({"connect":{"enabled":true}})", "\"config-1\"");
    ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
    TavixConnectClient client;
    AppStartEvent early;
    client.SendEvent(early, "analytics", 0, false); // before anything: held

    StartSession(client, 77);
    EXPECT_EQ(client.GetAppId(), kLocalAppId);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateRequestingConfig);
    ASSERT_TRUE(RunUntilState(client, BaseTavixConnectClient::kStateRunning));
    EXPECT_EQ(client.GetPendingCount(), 0u);

    std::vector<LoopbackHttpServer::Request> configs = m_Server.ConfigRequests();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].target, std::string("/config/") + kLocalAppId + ".json");
    ASSERT_NE(configs[0].Header("platform"), nullptr);
    EXPECT_EQ(*configs[0].Header("platform"), "iPhonePlayer");
    ASSERT_NE(configs[0].Header("userid"), nullptr);
    EXPECT_EQ(*configs[0].Header("userid"), environment.Settings().GetCloudUserId().c_str());
    EXPECT_EQ(configs[0].Header("If-None-Match"), nullptr);

    ASSERT_TRUE(RunUntilPosted("\"appStart\""));
    ASSERT_TRUE(RunUntilPosted("\"appInstall\""));
    ASSERT_TRUE(RunUntilPosted("\"deviceInfo\""));
    EXPECT_NE(m_Server.PostedText().find("\"sessionid\":77"), std::string::npos);

    // A pause reports the whole seconds of the session and flushes.
    client.SessionStateChanged(kSessionPaused, 77, 1500);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStatePaused);
    ASSERT_TRUE(RunUntilPosted("\"duration\":1,"));

    // The same session resumes at once, without a new download.
    client.SessionStateChanged(kSessionResumed, 77, 1500);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateRunning);
    EXPECT_EQ(m_Server.ConfigRequests().size(), 1u);

    // A new session after a pause goes through the configuration again, with the entity tag.
    client.SessionStateChanged(kSessionPaused, 77, 900); // under a second: no "appRunning"
    client.SessionStateChanged(kSessionResumed, 78, 0);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateRequestingConfig);
    ASSERT_TRUE(RunUntilState(client, BaseTavixConnectClient::kStateRunning));
    configs = m_Server.ConfigRequests();
    ASSERT_EQ(configs.size(), 2u);
    ASSERT_NE(configs[1].Header("If-None-Match"), nullptr);
    EXPECT_EQ(*configs[1].Header("If-None-Match"), "\"config-1\"");
    ASSERT_TRUE(RunUntilPosted("\"sessionid\":78"));

    // The quit stops the client and lets the handler go.
    client.SessionStateChanged(kSessionStopped, 78, 3000);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateStopped);
    EXPECT_EQ(client.GetServiceHandler(), nullptr);
    const std::string posted = m_Server.PostedText();
    size_t runnings = 0;
    for (size_t at = posted.find("\"appRunning\""); at != std::string::npos; at = posted.find("\"appRunning\"", at + 1))
        ++runnings;
    EXPECT_EQ(runnings, 2u); // the pause of 1.5 s and the stop; the sub-second pause sent none
    EXPECT_NE(posted.find("\"duration\":3,"), std::string::npos);
}

TEST_F(ConnectClientTest, ADisabledConfigurationDropsTheHeldEventsAndParks)
{
    m_Server.SetConfig(R"({"connect":{"enabled":false,"protocol_version":-1}})", "");
    ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
    TavixConnectClient client;
    StartSession(client, 5);
    AppStopEvent held;
    client.SendEvent(held, "analytics", 0, false);
    EXPECT_EQ(client.GetPendingCount(), 1u);
    ASSERT_TRUE(RunUntilState(client, BaseTavixConnectClient::kStatePaused));
    EXPECT_EQ(client.GetPendingCount(), 0u);
    EXPECT_FALSE(client.IsEnabled());
    EXPECT_TRUE(client.IsConfigReceived());
    EXPECT_EQ(client.GetProtocolVersion(), 0);
}

TEST_F(ConnectClientTest, WithoutTestModeANonInteractiveClientStaysDownAsDoesOneWithAnalyticsOff)
{
    ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
    environment.Settings().m_TestMode = false;
    SetBatchMode(true);
    TavixConnectClient client;
    StartSession(client, 5);
    SetBatchMode(false);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateNone);
    EXPECT_EQ(client.GetServiceHandler(), nullptr);

    environment.Settings().m_TestMode = true;
    environment.Settings().analytics.m_Enabled = false;
    StartSession(client, 5);
    EXPECT_EQ(client.GetState(), BaseTavixConnectClient::kStateNone);
    EXPECT_TRUE(m_Server.ConfigRequests().empty());
}

TEST_F(ConnectClientTest, EventsFromTwoThreadsArriveAllAndInTheirOrder)
{
    ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
    TavixConnectClient client;
    constexpr int kEach = 60;
    // Events of no flags, told apart by their sender (the focus duration) and their number.
    auto send = [&client](uint32_t sender) {
        for (int i = 1; i <= kEach; ++i)
        {
            AppRunningEvent event;
            event.duration = static_cast<uint32_t>(i);
            event.focusDuration = sender;
            client.SendEvent(event, "analytics", 0, false);
        }
    };
    std::thread other(send, 2u);
    StartSession(client, 9);
    send(1u);
    const bool running = RunUntilState(client, BaseTavixConnectClient::kStateRunning);
    other.join();
    ASSERT_TRUE(running);
    client.SessionStateChanged(kSessionStopped, 9, 0); // flushes and delivers
    const std::string posted = m_Server.PostedText();
    for (uint32_t sender : {1u, 2u})
    {
        size_t previous = 0;
        for (int i = 1; i <= kEach; ++i)
        {
            const size_t at = posted.find(Format("\"duration\":%d,\"focus_duration\":%u,", i, sender).c_str());
            ASSERT_NE(at, std::string::npos) << sender << " " << i;
            EXPECT_GT(at, previous) << sender << " " << i;
            previous = at;
        }
    }
}

TEST_F(ConnectClientTest, TheDeviceIsReportedOnceAcrossRuns)
{
    {
        ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
        TavixConnectClient client;
        StartSession(client, 1);
        ASSERT_TRUE(RunUntilState(client, BaseTavixConnectClient::kStateRunning));
        EXPECT_TRUE(client.GetPersistentValues().appInstalled);
        EXPECT_EQ(client.GetPersistentValues().engineVersion, kTavixVersionString);
        client.SessionStateChanged(kSessionStopped, 1, 0); // the stop delivers what waits
        EXPECT_NE(m_Server.PostedText().find("\"deviceInfo\""), std::string::npos);
        EXPECT_NE(m_Server.PostedText().find("\"appStop\""), std::string::npos);
    }
    const size_t firstRun = m_Server.EventPosts().size();
    {
        ConnectEnvironment environment(&m_Server.Server(), m_Folder.Path());
        TavixConnectClient client;
        StartSession(client, 2);
        ASSERT_TRUE(RunUntilState(client, BaseTavixConnectClient::kStateRunning));
        client.SessionStateChanged(kSessionStopped, 2, 0);
    }
    std::string second;
    const std::vector<LoopbackHttpServer::Request> posts = m_Server.EventPosts();
    for (size_t i = firstRun; i < posts.size(); ++i)
        second += posts[i].body;
    EXPECT_NE(second.find("\"sessionid\":2"), std::string::npos);
    EXPECT_NE(second.find("\"appStart\""), std::string::npos);
    EXPECT_NE(second.find("\"appStop\""), std::string::npos);
    EXPECT_EQ(second.find("\"appInstall\""), std::string::npos);
    EXPECT_EQ(second.find("\"deviceInfo\""), std::string::npos);
    EXPECT_EQ(second.find("\"appUpdate\""), std::string::npos);
}

TEST(ConnectDeviceCheck, AChangedEngineVersionSendsAnUpdateBeforeTheDevice)
{
    // What an earlier engine reported.
    HoldingClient holder;
    PersistentValues& values = holder.GetPersistentValues();
    values.appInstalled = true;
    values.engineVersion = "1.0.0";
    values.appInfoHash = 1;
    CheckDeviceInfo(holder, true);
    const std::vector<EventRecord*> pending = holder.Pending();
    ASSERT_EQ(pending.size(), 2u);
    const std::string update = pending[0]->GetJson().c_str();
    EXPECT_NE(update.find("\"type\":\"appUpdate\""), std::string::npos);
    EXPECT_NE(update.find(std::string("\"tavix_ver\":\"") + kTavixVersionString), std::string::npos);
    EXPECT_NE(std::string(pending[1]->GetJson().c_str()).find("\"type\":\"deviceInfo\""), std::string::npos);
    EXPECT_EQ(holder.GetPersistentValues().engineVersion, kTavixVersionString);
    EXPECT_NE(holder.GetPersistentValues().appInfoHash, 1u);

    // The same check again finds the description unchanged: nothing more.
    CheckDeviceInfo(holder, true);
    EXPECT_EQ(holder.Pending().size(), 2u);
}
