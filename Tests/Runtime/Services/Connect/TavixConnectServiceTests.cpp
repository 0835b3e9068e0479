#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/Connect/TavixConnectService.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::Connect;
using namespace CloudServiceTests;

namespace
{
struct Notification
{
    int state;
    uint64_t id;
    int64_t elapsed;
};

std::vector<Notification>& Heard()
{
    static std::vector<Notification> heard;
    return heard;
}

void Listen(int state, uint64_t id, int64_t elapsed)
{
    Heard().push_back({state, id, elapsed});
}

int& StatisticsReports()
{
    static int reports = 0;
    return reports;
}

// A session service of its own with preferences in a temporary folder, a movable clock and a
// listener on the session-state list.
class SessionServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Folder.Path() + "/preferences.json", error)) << error;
        Heard().clear();
        StatisticsReports() = 0;
        EngineCallbackTable::Instance().sessionStateCallbacks().Register(&Listen, nullptr, nullptr);
        SetStatisticsUpdateHook([](TavixConnectService&) { ++StatisticsReports(); });
    }
    void TearDown() override
    {
        SetStatisticsUpdateHook(nullptr);
        SetPlayerFactsSource(nullptr);
        EngineCallbackTable::Instance().sessionStateCallbacks().Unregister(&Listen, nullptr);
        std::string error;
        UserDefaults::Standard().SetStorageFile("", error);
    }
    static void Store(const char* key, const char* value)
    {
        if (value != nullptr)
            UserDefaults::Standard().SetString(key, value);
        else
            UserDefaults::Standard().RemoveKey(key);
    }
    static std::string Stored(const char* key) { return UserDefaults::Standard().GetString(key).value_or("<none>"); }
    int64_t NowMs() const { return m_Clock.Seconds() * 1000; }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
};
} // namespace

TEST(SessionId, FollowsTheClockArithmetic)
{
    EXPECT_EQ(SessionIdFromClock(0), 0x714ac516714ac516ull);
    EXPECT_EQ(SessionIdFromClock(1), 0x5bfff5aadbfff5aaull);
    EXPECT_EQ(SessionIdFromClock(0xDEADBEEFu), 0x7a1e8dc5fa1e8dc5ull);
}

TEST(SessionNumber, OnlyWholeUnsignedDecimalsRead)
{
    const struct
    {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"0", 0}, {"42", 42}, {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", 0},
        {"", 0}, {"12abc", 0}, {"-5", 0}, {" 7", 0}, {"+7", 0}, {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSessionNumber(c.text), c.value) << c.text;
}

TEST_F(SessionServiceTest, AStartContinuesOrRenewsTheStoredSession)
{
    const int64_t now = NowMs();
    const std::string recent = std::to_string(now - 60000);
    const std::string long_ago = std::to_string(now - 1800001);
    const std::string edge = std::to_string(now - 1800000);
    const struct
    {
        const char* id;
        const char* elapsed;
        std::string background;
        bool continues;
    } cases[] = {
        {"1234", "5000", recent, true},
        {"1234", "5000", edge, true},          // exactly 30 minutes still continues
        {"1234", "5000", long_ago, false},     // more than 30 minutes away
        {"1234", "0", recent, false},          // no time in the session yet
        {"0", "5000", recent, false},          // no session
        {nullptr, nullptr, "", false},         // nothing stored
        {"1234x", "5000", recent, false},      // a corrupt id is no session
        {"1234", "5e3", recent, false},        // a corrupt time counts as none
        {"1234", "5000", "yesterday", false},  // a corrupt background time is long ago
    };
    for (const auto& c : cases)
    {
        Store(TavixConnectService::kSessionIdPreference, c.id);
        Store(TavixConnectService::kElapsedTimePreference, c.elapsed);
        Store(TavixConnectService::kBackgroundTimePreference, c.background.empty() ? nullptr : c.background.c_str());
        Heard().clear();
        {
            TavixConnectService service;
            service.SetSessionState(kSessionStarted);
            ASSERT_EQ(Heard().size(), 1u);
            EXPECT_EQ(Heard()[0].state, kSessionStarted);
            if (c.continues)
            {
                EXPECT_EQ(service.GetSessionId(), 1234u) << c.background;
                EXPECT_EQ(Heard()[0].elapsed, 5000);
            }
            else
            {
                EXPECT_NE(service.GetSessionId(), 1234u) << (c.id ? c.id : "none") << " " << (c.elapsed ? c.elapsed : "none");
                EXPECT_NE(service.GetSessionId(), 0u);
                EXPECT_EQ(Heard()[0].elapsed, 0);
                EXPECT_EQ(Stored(TavixConnectService::kSessionIdPreference), std::to_string(service.GetSessionId()));
                EXPECT_EQ(Stored(TavixConnectService::kElapsedTimePreference), "0");
            }
            EXPECT_EQ(Heard()[0].id, service.GetSessionId());
        }
    }
}

TEST_F(SessionServiceTest, PausesAccumulateForegroundTimeAndStoreIt)
{
    TavixConnectService service;
    service.SetSessionState(kSessionPaused); // before any scene: nothing
    service.SetSessionState(kSessionResumed);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(service.GetSessionState(), kSessionStopped);

    service.SetSessionState(kSessionStarted);
    service.SetSessionState(kSessionStarted); // a second first-scene load: no second notice
    const uint64_t id = service.GetSessionId();
    m_Clock.Advance(40);
    service.SetSessionState(kSessionPaused);
    EXPECT_EQ(service.GetSessionElapsedMs(), 40000);
    EXPECT_EQ(Stored(TavixConnectService::kElapsedTimePreference), "40000");
    EXPECT_EQ(Stored(TavixConnectService::kBackgroundTimePreference), std::to_string(NowMs()));

    m_Clock.Advance(600); // ten minutes away: the same session, its time kept
    service.SetSessionState(kSessionResumed);
    EXPECT_EQ(service.GetSessionId(), id);
    m_Clock.Advance(20);
    service.SetSessionState(kSessionStopped);
    EXPECT_EQ(service.GetSessionElapsedMs(), 60000);

    ASSERT_EQ(Heard().size(), 4u);
    const int states[] = {kSessionStarted, kSessionPaused, kSessionResumed, kSessionStopped};
    for (size_t i = 0; i < Heard().size(); ++i)
    {
        EXPECT_EQ(Heard()[i].state, states[i]);
        EXPECT_EQ(Heard()[i].id, id);
    }
    EXPECT_EQ(Heard()[3].elapsed, 60000);

    // Back after more than 30 minutes: a new session from zero.
    service.SetSessionState(kSessionStarted);
    m_Clock.Advance(10);
    service.SetSessionState(kSessionPaused);
    m_Clock.Advance(1801);
    service.SetSessionState(kSessionResumed);
    EXPECT_NE(service.GetSessionId(), id);
    EXPECT_EQ(service.GetSessionElapsedMs(), 0);
}

TEST_F(SessionServiceTest, OnlyTheFirstSceneAndRuntimeLoadsStartTheSession)
{
    TavixConnectService service;
    FixedCallbackList& loading = EngineCallbackTable::Instance().sceneObjectsReadyCallbacks();
    loading.Invoke<int, void*, int>(1, nullptr, 0);
    loading.Invoke<int, void*, int>(1, nullptr, 1);
    EXPECT_EQ(service.GetSessionState(), kSessionStopped);
    loading.Invoke<int, void*, int>(1, nullptr, TavixConnectService::kFirstSceneLoadMode);
    EXPECT_EQ(service.GetSessionState(), kSessionStarted);

    EngineCallbackTable::Instance().playerPauseChanged().Invoke(true);
    EXPECT_EQ(service.GetSessionState(), kSessionPaused);
    EngineCallbackTable::Instance().playerPauseChanged().Invoke(false);
    EXPECT_EQ(service.GetSessionState(), kSessionResumed);
    for (FixedCallbackList* ending : {&EngineCallbackTable::Instance().applicationQuitCallbacks(),
                                      &EngineCallbackTable::Instance().applicationWillTerminate(),
                                      &EngineCallbackTable::Instance().engineShutdown()})
    {
        loading.Invoke<int, void*, int>(1, nullptr, TavixConnectService::kRuntimeLoadMode);
        EXPECT_EQ(service.GetSessionState(), kSessionStarted);
        ending->Invoke();
        EXPECT_EQ(service.GetSessionState(), kSessionStopped);
    }
}

TEST_F(SessionServiceTest, AResumeAfterALongAbsenceAsksForTheStatisticsUpdate)
{
    SetPlayerFactsSource([](PlayerFacts& facts) { facts.submitAnalytics = true; });
    TavixConnectService service;
    service.SetSessionState(kSessionStarted);
    service.SetSessionState(kSessionPaused);
    EXPECT_EQ(service.GetLastStatisticsTime(), m_Clock.Seconds());
    m_Clock.Advance(1800);
    service.SetSessionState(kSessionResumed);
    EXPECT_EQ(StatisticsReports(), 0);
    service.SetSessionState(kSessionPaused);
    m_Clock.Advance(1801);
    service.SetSessionState(kSessionResumed);
    EXPECT_EQ(StatisticsReports(), 1);
    EXPECT_EQ(service.GetLastStatisticsTime(), 0);

    SetPlayerFactsSource(nullptr); // statistics not allowed
    service.SetSessionState(kSessionPaused);
    m_Clock.Advance(4000);
    service.SetSessionState(kSessionResumed);
    EXPECT_EQ(StatisticsReports(), 1);
}
