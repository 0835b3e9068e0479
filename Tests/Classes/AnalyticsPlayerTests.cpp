/*
 * Plays built content against a local analytics server and checks what the server received. A test
 * starts the server first, because BuildFor writes its port into the global managers before the
 * content is built. Play then runs the player on that content with the fixture's home folder, and
 * the test reads the requests the server has gathered. What one run leaves in that folder is there
 * for the next, so the order of the runs matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Runtime/Services/Connect/AnalyticsServer.h"

// The connect client in the real player: the shipped content with the connect settings in test mode
// pointed at a loopback server, played headless; two runs share one home folder (preferences and the
// event archive), as two launches of the application on one phone do.
namespace
{
// Kept as text because it goes straight into the player's option list; the frame count lets a
// headless run end without a quit event.
constexpr const char* kFrames = "240";

class AnalyticsPlayerTest : public testing::Test
{
protected:
    AnalyticsPlayerTest() : m_Harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR) {}

    // The content's global managers with the connect test switch on and its URLs at the port.
    bool BuildFor(int port, bool submitAnalytics = false) { return BuildFor(m_Harness, port, submitAnalytics); }
    // Takes the harness as an argument so that a test can build a second set of content beside the
    // fixture's own.
    static bool BuildFor(ScenePlayHarness& harness, int port, bool submitAnalytics = false)
    {
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        // The search text has to match the content's JSON character for character. The replacement
        // turns test mode on and sends configuration requests to /config and events to /events on
        // the same port.
        managers = ReplacedOnce(managers, R"("class": "TavixConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": false})",
                                R"("class": "TavixConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": true, "m_TestConfigUrl": ")" +
                                    base + R"(/config", "m_TestEventUrl": ")" + base + R"(/events", "TavixAnalyticsSettings": {"m_Enabled": true}})");
        if (submitAnalytics)
            managers = ReplacedOnce(managers, R"("submitAnalytics": false)", R"("submitAnalytics": true)");
        std::string log;
        const bool built = harness.Build({{"globalgamemanagers", managers}}, {}, log);
        // A function that returns a value cannot use ASSERT_TRUE, so the build log is reported
        // here and the result returned for the caller to assert on.
        EXPECT_TRUE(built) << log;
        return built;
    }
    ScenePlayHarness::Play Play() { return Play(m_Harness); }
    ScenePlayHarness::Play Play(ScenePlayHarness& harness, const std::vector<std::string>& options = {})
    {
        // Stays in scope until the run has returned, so the player sees this home folder for its
        // whole life.
        ScopedHome home(m_Home);
        std::vector<std::string> all = {"--headless", "--frames", kFrames};
        all.insert(all.end(), options.begin(), options.end());
        return harness.RunWithOptions(all);
    }
    // The session id of the first "header" after the given offset of the posted text.
    static std::string SessionIdIn(const std::string& posted, size_t from = 0)
    {
        const std::string key = "\"sessionid\":";
        const size_t at = posted.find(key, from);
        if (at == std::string::npos)
            return "<none>";
        // The id is the run of digits straight after the key. With the key, 12 characters long,
        // found at 10 and the digits at 22 to 25, end is 26 and the length 26 - 10 - 12 = 4. If
        // the digits reach the end of the text, end is npos and substr cuts the huge length down
        // to what is left.
        const size_t end = posted.find_first_not_of("0123456789", at + key.size());
        return posted.substr(at + key.size(), end - at - key.size());
    }

    ScenePlayHarness m_Harness;
    // Must stay declared after m_Harness: members are initialised in order of declaration, and
    // this one asks the harness for its scratch folder.
    std::filesystem::path m_Home = m_Harness.Scratch() / "home";
};
} // namespace

// The second run must look like a restart on the same phone: the same session and user, a new
// start and scene load, but no second install or device report.
TEST_F(AnalyticsPlayerTest, TwoRunsReportTheApplicationSceneAndDeviceAndContinueTheSession)
{
    ConnectTests::AnalyticsServer server;
    ASSERT_TRUE(BuildFor(server.Server().Port()));
    const ScenePlayHarness::Play first = Play();
    ASSERT_EQ(first.status, 0) << first.log;
    ASSERT_EQ(server.ConfigRequests().size(), 1u) << first.log;
    // An rfind from position 0 is a prefix test: the client has to request something below the
    // configured path.
    EXPECT_EQ(server.ConfigRequests()[0].target.rfind("/config/", 0), 0u);
    const std::string one = server.PostedText();
    // The names are searched with their quotes in the joined text of the posts, so neither their
    // order nor their number is checked here.
    for (const char* name : {"\"appStart\"", "\"appInstall\"", "\"deviceInfo\"", "\"tavix.sceneLoad\"", "\"level_num\":0",
                             "\"sceneLoadingTime\"", "\"appRunning\"", "\"appStop\""})
        EXPECT_NE(one.find(name), std::string::npos) << name << " in\n" << one << "\n" << first.log;
    const std::string session = SessionIdIn(one);
    ASSERT_NE(session, "<none>");

    const ScenePlayHarness::Play second = Play();
    ASSERT_EQ(second.status, 0) << second.log;
    const std::string both = server.PostedText();
    // The server's text grows over both runs, so cutting off the length of the first run's text
    // leaves what the second run posted.
    const std::string two = both.substr(one.size());
    EXPECT_EQ(SessionIdIn(two), session) << "a restart within 30 minutes continues the session";
    EXPECT_NE(two.find("\"appStart\""), std::string::npos) << two;
    EXPECT_NE(two.find("\"tavix.sceneLoad\""), std::string::npos) << two;
    EXPECT_EQ(two.find("\"appInstall\""), std::string::npos) << two;
    EXPECT_EQ(two.find("\"deviceInfo\""), std::string::npos) << two;
    ASSERT_EQ(server.ConfigRequests().size(), 2u);
    // The headers are asserted to exist before they are dereferenced below; the user id has to be
    // the same in both runs.
    ASSERT_NE(server.ConfigRequests()[1].Header("userid"), nullptr);
    ASSERT_NE(server.ConfigRequests()[0].Header("userid"), nullptr);
    EXPECT_EQ(*server.ConfigRequests()[1].Header("userid"), *server.ConfigRequests()[0].Header("userid"));
}

TEST_F(AnalyticsPlayerTest, EventsOfARunWithoutServerAreSentByTheNextRun)
{
    int deadPort = 0;
    {
        // This server is started just to obtain a port. It is destroyed at the end of the block,
        // so the first run finds nobody listening there.
        ConnectTests::AnalyticsServer gone;
        deadPort = gone.Server().Port();
    }
    ASSERT_TRUE(BuildFor(deadPort));
    const ScenePlayHarness::Play offline = Play();
    // An unreachable server must not make the player fail.
    ASSERT_EQ(offline.status, 0) << offline.log;

    // The same home, the data built again for the live server.
    ConnectTests::AnalyticsServer server;
    // The port is part of the built content, so the live server needs its own build. Play still
    // uses the fixture's home folder, where the first run left its events.
    ScenePlayHarness rebuilt(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    ASSERT_TRUE(BuildFor(rebuilt, server.Server().Port()));
    const ScenePlayHarness::Play online = Play(rebuilt);
    ASSERT_EQ(online.status, 0) << online.log;
    const std::string posted = server.PostedText();
    // The first run's install and device reports were kept and go out now; this run has neither.
    EXPECT_EQ(ScenePlayHarness::CountIn(posted, "\"appInstall\""), 1u) << posted;
    EXPECT_EQ(ScenePlayHarness::CountIn(posted, "\"deviceInfo\""), 1u) << posted;
    // One start and one stop come from each run, the offline one and this one.
    EXPECT_EQ(ScenePlayHarness::CountIn(posted, "\"appStart\""), 2u) << posted;
    EXPECT_EQ(ScenePlayHarness::CountIn(posted, "\"appStop\""), 2u) << posted;
}

// The player settings allow statistics: the first run posts the hardware survey to the statistics
// host it was given, form-encoded with its integrity hash; the second run, on the same phone, does not.
TEST_F(AnalyticsPlayerTest, TheFirstRunPostsTheHardwareSurveyOnce)
{
    ConnectTests::AnalyticsServer server;
    ASSERT_TRUE(BuildFor(server.Server().Port(), true));
    // The survey gets its own path, so its post can be told from the analytics events that reach
    // the same server.
    const std::vector<std::string> statistics = {"-hardwareStatsUrl", server.Server().Url("/stats/")};
    // Both runs use the same content and home folder; the count of one below shows that the second
    // stayed silent.
    for (int run = 0; run < 2; ++run)
    {
        const ScenePlayHarness::Play played = Play(m_Harness, statistics);
        ASSERT_EQ(played.status, 0) << played.log;
    }
    std::vector<LoopbackHttpServer::Request> surveys;
    for (const auto& post : server.EventPosts())
        if (post.target == "/stats/HWStats.cgi")
            surveys.push_back(post);
    ASSERT_EQ(surveys.size(), 1u);
    const std::string& body = surveys[0].body;
    EXPECT_EQ(body.rfind("os=", 0), 0u) << body;
    const size_t hash = body.find("&hash=");
    ASSERT_NE(hash, std::string::npos) << body;
    // The 6 is the length of "&hash=". With the mark at 100, the digits fill 106 to 137 and the
    // first other character must be at 138, so the hash has exactly 32 lowercase hex digits and
    // another field follows it.
    EXPECT_EQ(body.find_first_not_of("0123456789abcdef", hash + 6), hash + 6 + 32) << body;
    EXPECT_NE(body.find("&appId=com.tavix.puzzle&"), std::string::npos) << body;
    EXPECT_EQ(body.find(' '), std::string::npos) << "every value form-encoded: " << body;
    ASSERT_NE(surveys[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*surveys[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

// A scene's script sends a custom event and a tracker on the same object sends its own when it
// starts: the server receives both with their parameters in insertion order. The configuration's
// "prefs" section reaches the script's remote-settings handler once for the one document.
TEST_F(AnalyticsPlayerTest, ScriptEventsAndRemoteSettingsTravelThePlayer)
{
    ConnectTests::AnalyticsServer server;
    server.SetConfig(R"({"connect":{"enabled":true},"prefs":{"speed":2,"title":"road"}})", "\"road-1\"");
    // The managers are edited here instead of through BuildFor, because this test also changes the
    // script images and builds its own scene and script list in the same step.
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Server().Port());
    std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("class": "TavixConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": false})",
                            R"("class": "TavixConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": true, "m_TestConfigUrl": ")" + base +
                                R"(/config", "m_TestEventUrl": ")" + base + R"(/events", "TavixAnalyticsSettings": {"m_Enabled": true}})");
    managers = ReplacedOnce(managers, R"("TavixEngine.dll")", R"("TavixEngine.dll", "GameTest.dll")");
    // Declares the two scripts the scene uses: the probe from the test image as id 2 and the
    // engine's tracker as id 3.
    const std::string scripts = R"({"objects": [{"id": 1, "class": "PreloadData"},
        {"id": 2, "class": "VortanScript", "fields": {"m_Name": "AnalyticsRoadProbe", "m_ClassName": "AnalyticsRoadProbe",
         "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}},
        {"id": 3, "class": "VortanScript", "fields": {"m_Name": "AnalyticsTracker", "m_ClassName": "AnalyticsTracker",
         "m_Namespace": "TavixEngine.Analytics", "m_AssemblyName": "TavixEngine.dll"}}]})";
    // Ids count per file: a script reference with a file name points into the list above, so ref 3
    // there is the tracker and not this scene's object 3. The tracker reads "who" from the name of
    // object 1, which gives "Road", and takes "level" from its static string "3".
    const std::string scene = R"({"objects": [
        {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}},
         {"component": {"ref": 4}}], "m_Name": "Road", "m_IsActive": true}},
        {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
        {"id": 3, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
         "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}}},
        {"id": 4, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
         "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}, "m_EventName": "road_tracker", "m_Trigger": 2,
         "m_TrackableProperty": {"m_Fields": [
           {"m_ParamName": "who", "m_Target": {"ref": 1}, "m_FieldPath": "name", "m_TypeString": "System.String",
            "m_DoStatic": false, "m_StaticString": ""},
           {"m_ParamName": "level", "m_FieldPath": "", "m_TypeString": "System.String", "m_DoStatic": true,
            "m_StaticString": "3"}]}}}]})";
    std::string log;
    ASSERT_TRUE(m_Harness.Build({{"globalgamemanagers", managers}, {"globalgamemanagers.assets", scripts}, {"level0", scene}},
                                {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play played = Play();
    ASSERT_EQ(played.status, 0) << played.log;
    EXPECT_NE(played.log.find("custom event sent: 0"), std::string::npos) << played.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(played.log, "remote settings updated 1"), 1u) << played.log;
    // Together with the line above this shows that the handler's count stopped at one.
    EXPECT_EQ(ScenePlayHarness::CountIn(played.log, "remote settings updated 2"), 0u) << played.log;
    const std::string posted = server.PostedText();
    // The keys are not in alphabetical order, so sorting the parameters on the way would fail this
    // check.
    EXPECT_NE(posted.find(R"("name":"road_custom","custom_params":{"zeta":7,"alpha":"two","mid":0.1})"), std::string::npos) << posted;
    EXPECT_NE(posted.find(R"("name":"road_tracker","custom_params":{"who":"Road","level":"3"})"), std::string::npos) << posted;
}
