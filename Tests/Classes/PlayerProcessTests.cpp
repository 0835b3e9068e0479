#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BuildRevision.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/CapturedAudio.h"
#include "Tests/Classes/RunGuard.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The built player and content builder, run as the user runs them.
namespace
{
namespace fs = std::filesystem;

struct ProcessRun
{
    int status = -1; // exit status; 128 + signal when killed
    std::string log; // standard output and error, interleaved
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Environment changes of a run: a null value removes the variable.
using Environment = std::map<std::string, const char*>;

pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& logPath, const Environment& environment = {},
            const fs::path& workingFolder = {})
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : environment)
        {
            if (value != nullptr)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int StatusOf(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

int WaitFor(pid_t pid)
{
    int raw = 0;
    waitpid(pid, &raw, 0);
    return StatusOf(raw);
}

class PlayerProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() /
                   ("tavix-player-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    ProcessRun RunTool(const std::vector<std::string>& arguments, const Environment& environment = {},
                       const fs::path& workingFolder = {})
    {
        const fs::path logPath = m_Folder / "run.log";
        const fs::path progressPath = m_Folder / "progress";
        fs::remove(progressPath);
        const std::string progressText = progressPath.string();
        Environment guarded = environment;
        guarded.emplace(RunGuard::kProgressVariable, progressText.c_str());
        ProcessRun run;
        std::string killed;
        run.status = RunGuard::Wait(Spawn(arguments, logPath, guarded, workingFolder), arguments, progressPath, killed);
        run.log = ReadFile(logPath);
        if (!killed.empty())
            RunGuard::ReportKilled(killed, run.log);
        return run;
    }
    ProcessRun RunPlayer(const std::string& data, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments = {TAVIX_PLAYER, "--data", data, "--headless"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunTool(arguments);
    }
    // The project's content with the data sources replaced, added or removed, built as loose files or
    // packed by the given content builder.
    // With builtins the built-in resources' shaders come along (the GUI layer draws with them).
    std::string BuildContent(const std::map<std::string, std::string>& replaced, bool loose, const char* tool = TAVIX_CONTENT_TOOL,
                             bool builtins = false)
    {
        const fs::path content = m_Folder / "Content";
        fs::create_directories(content / "Data");
        fs::copy(fs::path(TAVIX_CONTENT_DIR) / "Shaders", content / "Shaders", fs::copy_options::recursive);
        if (builtins)
            fs::copy(fs::path(TAVIX_CONTENT_DIR) / "BuiltinResources", content / "BuiltinResources", fs::copy_options::recursive);
        fs::copy(fs::path(TAVIX_CONTENT_DIR) / "Sounds", content / "Sounds", fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(fs::path(TAVIX_CONTENT_DIR) / "Data"))
            fs::copy(entry.path(), content / "Data" / entry.path().filename());
        for (const auto& [name, text] : replaced)
        {
            const fs::path path = content / "Data" / (name + ".json");
            if (text.empty())
                fs::remove(path);
            else
                std::ofstream(path) << text;
        }
        const fs::path out = m_Folder / "Data";
        std::vector<std::string> arguments = {tool, "--content", content.string(), "--out", out.string()};
        if (loose)
            arguments.push_back("--loose");
        const ProcessRun built = RunTool(arguments);
        EXPECT_EQ(built.status, 0) << built.log;
        return out.string();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_Folder / name) << text; }

    // The game test's two levels with its script image (Tests/Classes/GameTest), built into a data folder.
    std::string BuildGameTestContent();

    fs::path m_Folder;
};

constexpr auto& Count = ScenePlayHarness::CountIn;
// The build's Data opens the game's start scene: its camera, its title and its start loader.
constexpr const char* kStartSceneLoaded = "-> first scene loaded: 3 root objects";
} // namespace

TEST_F(PlayerProcessTest, TheBuiltDataFolderStartsRunsItsFramesAndShutsDownCleanly)
{
    const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "12"});
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const inOrder[] = {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                                   "Initialize engine version: 5.5.0z2 (8d0ivez44827)\n", kStartSceneLoaded,
                                   "-> applicationWillTerminate()"};
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    EXPECT_EQ(Count(run.log, "Initialize engine version"), 1u);
    EXPECT_EQ(Count(run.log, "-> applicationWillTerminate()"), 1u) << "shutdown runs once";
}

TEST_F(PlayerProcessTest, WithoutHeadlessTheWindowIsOpenedOrTheRunFallsBackToHeadless)
{
    struct Case
    {
        const char* name;
        Environment environment;
        std::vector<const char*> lines; // in order
        const char* surface;
    };
    const Case cases[] = {
        // No display: SDL's X11 driver cannot start, the run goes on headless at the view's size.
        {"no display", {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
         {"No display for a window (", "): running headless.\n"}, "-> main surface 640x1136\n"},
        // A window whose driver has no EGL window: its events still come, frames go off screen at its size.
        {"dummy driver", {{"SDL_VIDEODRIVER", "dummy"}},
         {"-> window 320x568 (dummy)\n", "The dummy video driver gives EGL no window: frames are drawn off screen.\n"},
         "-> main surface 320x568\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProcessRun run = RunTool({TAVIX_PLAYER, "--data", TAVIX_BUILT_DATA, "--frames", "5"}, c.environment);
        EXPECT_EQ(run.status, 0) << run.log;
        size_t at = 0;
        for (const char* line : c.lines)
        {
            const size_t found = run.log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
            at = found;
        }
        EXPECT_NE(run.log.find(c.surface), std::string::npos) << run.log;
        EXPECT_NE(run.log.find(kStartSceneLoaded), std::string::npos) << run.log;
        EXPECT_EQ(Count(run.log, "-> applicationWillTerminate()"), 1u) << run.log;
    }
}

TEST_F(PlayerProcessTest, LooseFilesWithoutTheArchiveStartToo)
{
    const std::string data = BuildContent({}, true);
    ASSERT_FALSE(fs::exists(fs::path(data) / "data.tavix3d"));
    ASSERT_TRUE(fs::exists(fs::path(data) / "globalgamemanagers"));
    const ProcessRun run = RunPlayer(data, {"--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("-> first scene loaded: 6 root objects"), std::string::npos) << run.log;
}

TEST_F(PlayerProcessTest, EachStartUpFailurePrintsItsLinesAndExitsWithOne)
{
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> replaced;
        bool noData;
        std::string lines;
    };
    const std::string noBuildSettings = R"({"objects": [{"id": 1, "class": "PlayerSettings"}, {"id": 2, "class": "InputManager"},
        {"id": 7, "class": "GraphicsSettings"}, {"id": 12, "class": "QualitySettings"}, {"id": 20, "class": "RuntimeInitializeOnLoadManager"}]})";
    const Case cases[] = {
        {"an empty data folder", {}, true,
         "No GlobalGameManagers file was found, quitting player!\n   the data folder read: " + (m_Folder / "Empty").string() +
             "; give the game's data folder with --data DIR (make run builds it as build/Data)\n   engine intialization failed\n"},
        {"no build settings",
         {{"globalgamemanagers", noBuildSettings}},
         false,
         "PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal index #10).\r\nMost likely data file is "
         "corrupted, or built with mismatching\r\neditor and platform support versions.\n   engine intialization failed\n"},
        {"no manager assets file",
         {{"globalgamemanagers.assets", ""}},
         false,
         "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n   gfx intialization failed\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string data = (m_Folder / "Empty").string();
        fs::create_directories(data);
        if (!c.noData)
            data = BuildContent(c.replaced, false);
        const ProcessRun run = RunPlayer(data, {"--frames", "3"});
        EXPECT_EQ(run.status, 1) << run.log;
        EXPECT_NE(run.log.find(c.lines), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("-> applicationWillTerminate()"), std::string::npos);
        fs::remove_all(m_Folder / "Data");
        fs::remove_all(m_Folder / "Content");
    }
}

TEST_F(PlayerProcessTest, AReplayDrivesTheLifeCycleAndEndsTheRun)
{
    Write("replay.json", R"({"events": [
        {"frame": 1, "type": "touchBegan", "finger": 0, "x": 10, "y": 20},
        {"frame": 2, "type": "key", "key": "space", "pressed": true},
        {"frame": 2, "type": "touchEnded", "finger": 0, "x": 12, "y": 20},
        {"frame": 3, "type": "pause"},
        {"frame": 3, "type": "resume"},
        {"frame": 5, "type": "quit"}]})");
    const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, {"--input", (m_Folder / "replay.json").string(), "--frames", "1000"});
    EXPECT_EQ(run.status, 0) << run.log;
    const size_t resign = run.log.find("-> applicationWillResignActive()");
    ASSERT_NE(resign, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("-> applicationDidBecomeActive()", resign), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("-> applicationWillTerminate()", resign), std::string::npos) << run.log;
}

TEST_F(PlayerProcessTest, AScreenConnectedWhileThePlayerRunsGetsASurfaceAndGoesCleanly)
{
    Write("screens.json", R"({"events": [
        {"frame": 2, "type": "screenConnected", "x": 40, "y": 30},
        {"frame": 5, "type": "screenDisconnected"},
        {"frame": 6, "type": "screenDisconnected"},
        {"frame": 8, "type": "quit"}]})");
    const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, {"--input", (m_Folder / "screens.json").string(), "--frames", "1000"});
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const inOrder[] = {"-> main surface 640x1136\n", "-> screen connected: rendering 40x30, 2 displays\n",
                                   "-> screen disconnected: 1 displays\n", "Input replay: no connected screen to disconnect.\n",
                                   "-> applicationWillTerminate()"};
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    EXPECT_EQ(run.log.find("incomplete"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Assertion failure"), std::string::npos) << run.log;
}

TEST_F(PlayerProcessTest, BadOptionsAndABadReplayAreRefusedWithAClearMessage)
{
    Write("bad.json", R"({"events": [{"frame": 1, "type": "jump"}]})");
    const ProcessRun replay = RunPlayer(TAVIX_BUILT_DATA, {"--input", (m_Folder / "bad.json").string()});
    EXPECT_EQ(replay.status, 1) << replay.log;
    EXPECT_NE(replay.log.find("bad.json: event 0: unknown type \"jump\""), std::string::npos) << replay.log;
    EXPECT_NE(replay.log.find("   input replay intialization failed\n"), std::string::npos) << replay.log;

    // A capture needs a frame to take; the capture options need a file.
    const ProcessRun screenshot = RunPlayer(TAVIX_BUILT_DATA, {"--screenshot", (m_Folder / "shot.png").string()});
    EXPECT_EQ(screenshot.status, 2);
    EXPECT_NE(screenshot.log.find("--screenshot needs --frames or --screenshot-frame"), std::string::npos) << screenshot.log;
    EXPECT_FALSE(fs::exists(m_Folder / "shot.png"));
    const ProcessRun superSize = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2", "--supersize", "2"});
    EXPECT_EQ(superSize.status, 2);
    EXPECT_NE(superSize.log.find("--screenshot-frame and --supersize need --screenshot"), std::string::npos) << superSize.log;
    const ProcessRun tooLarge =
        RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2", "--screenshot", (m_Folder / "shot.png").string(), "--supersize", "17"});
    EXPECT_EQ(tooLarge.status, 2);
    EXPECT_NE(tooLarge.log.find("--supersize takes at most 16"), std::string::npos) << tooLarge.log;
    // The audio capture mixes on the no-sound output: a run with a window would take the device.
    const ProcessRun windowed = RunTool({TAVIX_PLAYER, "--data", TAVIX_BUILT_DATA, "--frames", "2", "--audio-capture",
                                         (m_Folder / "mixed.wav").string()});
    EXPECT_EQ(windowed.status, 2);
    EXPECT_NE(windowed.log.find("--audio-capture needs --headless"), std::string::npos) << windowed.log;
    EXPECT_FALSE(fs::exists(m_Folder / "mixed.wav"));

    for (const char* frames : {"0", "-3", "ten", "5x"})
    {
        const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, {"--frames", frames});
        EXPECT_EQ(run.status, 2) << frames;
        EXPECT_NE(run.log.find("--frames needs a whole number"), std::string::npos) << run.log;
    }
}

// The built level drawn and saved: the camera's clear colour in the corners, the lit sphere's colour at
// its centre (the main light and the ambient on an orange material), the frame named by the option.
TEST_F(PlayerProcessTest, TheLastFrameOfTheLitLevelIsSavedAsPNG)
{
    // The bundled demonstration level alone (the build's Data opens the game instead).
    const std::string demo = BuildContent({}, false);
    const fs::path shot = m_Folder / "level.png";
    const ProcessRun run = RunPlayer(demo, {"--frames", "4", "--screenshot", shot.string()});
    ASSERT_EQ(run.status, 0) << run.log;
    const std::string bytes = ReadFile(shot);
    ASSERT_FALSE(bytes.empty()) << run.log;
    PngDecoder decoder;
    decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); // reads the header
    ASSERT_FALSE(decoder.IsFailed());
    ASSERT_EQ(decoder.GetWidth(), 640);
    ASSERT_EQ(decoder.GetHeight(), 1136);
    std::vector<uint8_t> rgba(640u * 1136u * 4u);
    // Rows as the file has them: the top row first.
    ASSERT_TRUE(decoder.Decode(rgba.data(), 640 * 4, false, kTexFormatRGBA32));
    const auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 640 + x) * 4]; };
    for (const auto& corner : {std::pair{2, 2}, std::pair{637, 1133}})
    {
        const uint8_t* clear = pixel(corner.first, corner.second);
        EXPECT_NEAR(clear[0], 31, 1);
        EXPECT_NEAR(clear[1], 38, 1);
        EXPECT_NEAR(clear[2], 56, 1);
    }
    // The sphere (centre (-1, 2, 0), radius 1.25) seen from (0, 1, -10) with a 50 degree view.
    const uint8_t* sphere = pixel(198, 446);
    EXPECT_GT(sphere[0], 150) << int(sphere[0]) << " " << int(sphere[1]) << " " << int(sphere[2]);
    EXPECT_GT(sphere[0], sphere[1]);
    EXPECT_GT(sphere[1], sphere[2]);

    // An earlier frame by number, twice as large.
    const fs::path early = m_Folder / "early.png";
    const ProcessRun second = RunPlayer(demo, {"--frames", "4", "--screenshot", early.string(), "--screenshot-frame", "2",
                                                            "--supersize", "2"});
    ASSERT_EQ(second.status, 0) << second.log;
    const std::string large = ReadFile(early);
    PngDecoder header;
    header.SetMemorySource(reinterpret_cast<const uint8_t*>(large.data()), large.size());
    EXPECT_EQ(header.GetWidth(), 1280);
    EXPECT_EQ(header.GetHeight(), 2272);
}

// A bag made of the bundled sphere hangs from its top rings beside the level's sphere, pulled about by a
// random acceleration: below where the sphere ended it now covers the screen, and it moves between frames.
TEST_F(PlayerProcessTest, APinnedClothHangsAndSwingsInTheHeadlessPlayer)
{
    std::string level = ReadFile(fs::path(TAVIX_CONTENT_DIR) / "Data" / "level0.json");
    const size_t end = level.rfind(']');
    ASSERT_NE(end, std::string::npos);
    // The sphere's welded particles go ring by ring from the top: the pole and two rings of 32 are fixed.
    std::string pinned;
    for (int i = 0; i < 65; ++i)
        pinned += std::string(i == 0 ? "" : ",") + "{\"maxDistance\": 0, \"collisionSphereDistance\": 3.4028235e38}";
    const std::string bag =
        R"(, {"id": 40, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}},
          {"component": {"ref": 43}}], "m_Name": "Bag", "m_IsActive": true}},
        {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}, "m_LocalPosition": {"x": 1.5, "y": 2, "z": 0},
          "m_LocalScale": {"x": 2, "y": 2, "z": 2}}},
        {"id": 42, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": true, "m_LightProbeUsage": 0,
          "m_Mesh": {"ref": 2, "file": "sharedassets0.assets"}, "m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}]}},
        {"id": 43, "class": "Cloth", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": true, "m_SleepThreshold": 0,
          "m_RandomAcceleration": {"x": 3, "y": 0, "z": 3}, "m_Coefficients": [)" +
        pinned + "]}}\n";
    level.insert(end, bag);
    const std::string data = BuildContent({{"level0", level}}, true);

    const auto shoot = [&](int frame, std::vector<uint8_t>& rgba) {
        const fs::path shot = m_Folder / ("bag" + std::to_string(frame) + ".png");
        const ProcessRun run = RunPlayer(data, {"--frames", "120", "--screenshot", shot.string(), "--screenshot-frame", std::to_string(frame)});
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("Cannot initiali"), std::string::npos) << run.log;
        const std::string bytes = ReadFile(shot);
        PngDecoder decoder;
        decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_FALSE(decoder.IsFailed()) << run.log;
        rgba.resize(640u * 1136u * 4u);
        ASSERT_TRUE(decoder.Decode(rgba.data(), 640 * 4, false, kTexFormatRGBA32));
    };
    std::vector<uint8_t> early, late;
    shoot(60, early);
    shoot(120, late);
    ASSERT_FALSE(HasFatalFailure());
    const auto background = [](const std::vector<uint8_t>& rgba, int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + x) * 4];
        return std::abs(p[0] - 31) <= 2 && std::abs(p[1] - 38) <= 2 && std::abs(p[2] - 56) <= 2;
    };
    // The sphere at rest would end at row 568 around column 503; the hanging bag reaches further down.
    // The band is wide: frame times (and so the swing) vary with the machine's load.
    int covered = 0, moved = 0;
    for (int y = 580; y < 720; ++y)
    {
        for (int x = 400; x < 620; ++x)
        {
            covered += background(late, x, y) ? 0 : 1;
            const uint8_t* a = &early[(static_cast<size_t>(y) * 640 + x) * 4];
            const uint8_t* b = &late[(static_cast<size_t>(y) * 640 + x) * 4];
            moved += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 1000) << "the bag hangs below the sphere's shape (" << covered << " pixels covered)";
    EXPECT_GT(moved, 50) << "the bag swings between frames 60 and 120 (" << moved << " pixels moved)";
}

TEST_F(PlayerProcessTest, TerminationSignalsEndTheLoopBetweenFramesWithACleanShutdown)
{
    for (int signal : {SIGTERM, SIGHUP})
    {
        // A log of its own per run: the child truncates its log only after the fork, so a shared one
        // could still show the previous run's start and the signal would come before the handlers.
        const fs::path logPath = m_Folder / ("player-" + std::to_string(signal) + ".log");
        const pid_t pid = Spawn({TAVIX_PLAYER, "--data", TAVIX_BUILT_DATA, "--headless"}, logPath);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadFile(logPath).find("-> first scene loaded") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool loadedBeforeSignal = ReadFile(logPath).find("-> first scene loaded") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a few frames
        kill(pid, signal);
        const int status = WaitFor(pid);
        const std::string log = ReadFile(logPath);
        EXPECT_TRUE(loadedBeforeSignal) << "the signal must reach a running loop\n" << log;
        EXPECT_EQ(status, 0) << signal << "\n" << log;
        EXPECT_NE(log.find("-> signal " + std::to_string(signal) + ": terminating"), std::string::npos) << log;
        EXPECT_NE(log.find("-> applicationWillTerminate()"), std::string::npos) << log;
    }
}

// The signals the process catches, from its status file; 0 once it is gone.
unsigned long long CaughtSignals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("SigCgt:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    return 0;
}

// The handlers are in place before the run does anything (its first line is still unwritten, the
// libraries' and script images' start-up still to come): a termination that early ends it as
// cleanly as one between frames.
TEST_F(PlayerProcessTest, ATerminationInTheFirstMomentsStillEndsWithACleanShutdown)
{
    const fs::path logPath = m_Folder / "early.log";
    const pid_t pid = Spawn({TAVIX_PLAYER, "--data", TAVIX_BUILT_DATA, "--headless", "--frames", "600"}, logPath);
    const unsigned long long term = 1ull << (SIGTERM - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The forked test process is not yet the player: only the player's own handlers count.
    const auto playerCatches = [&] {
        std::error_code code;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", code) == fs::path(TAVIX_PLAYER) && (CaughtSignals(pid) & term) != 0;
    };
    while (!playerCatches() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Held still while it is looked at, so what is seen is what the signal meets.
    kill(pid, SIGSTOP);
    const bool caught = playerCatches();
    std::error_code code;
    const uintmax_t written = fs::file_size(logPath, code);
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    const int status = WaitFor(pid);
    const std::string log = ReadFile(logPath);
    ASSERT_TRUE(caught) << log;
    EXPECT_EQ(written, 0u) << "the handlers come before the run's first output\n" << log;
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("-> signal 15: terminating"), std::string::npos) << log;
    EXPECT_NE(log.find("-> applicationWillTerminate()"), std::string::npos) << log;
}

// A relative screenshot path is the tool user's: it lands in the working folder, and a path that
// cannot be written is named in the error with the reason.
TEST_F(PlayerProcessTest, RelativeScreenshotPathsMeanTheWorkingFolder)
{
    const fs::path data = fs::absolute(TAVIX_BUILT_DATA);
    const ProcessRun saved = RunTool({TAVIX_PLAYER, "--data", data.string(), "--headless", "--frames", "2", "--screenshot", "out.png"}, {},
                                     m_Folder);
    ASSERT_EQ(saved.status, 0) << saved.log;
    EXPECT_TRUE(fs::exists(m_Folder / "out.png")) << saved.log;
    EXPECT_FALSE(fs::exists(data / "out.png"));

    const ProcessRun failed = RunTool(
        {TAVIX_PLAYER, "--data", data.string(), "--headless", "--frames", "2", "--screenshot", "missing/x.png"}, {}, m_Folder);
    EXPECT_NE(failed.log.find("Failed to store screen shot to " + (m_Folder / "missing" / "x.png").string() + ": No such file or directory"),
              std::string::npos)
        << failed.log;
}

// The player's and the level tool's own words: help and version on standard output with exit 0, a
// wrong argument named with the usage and exit 2, no empty first line, from any folder.
TEST_F(PlayerProcessTest, HelpVersionAndWrongArgumentsAnswerCleanlyFromAnyFolder)
{
    const std::string levels = (m_Folder / "levels").string();
    fs::create_directories(levels);
    const std::string commitLine = std::strcmp(kTavixBuildCommit, "unknown") == 0
                                       ? std::string("built outside a git work tree: commit unknown")
                                       : std::string("built from commit ") + kTavixBuildCommit +
                                             (kTavixBuildTreeChanged ? " with uncommitted changes" : "");
    struct Case
    {
        const char* label;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> firstLines;
    };
    const Case cases[] = {
        {"player help", {TAVIX_PLAYER, "--help"}, 0, {"usage: tavix-player [options] [engine options]", "", "What to play:"}},
        {"player version", {TAVIX_PLAYER, "--version"}, 0, {std::string("tavix-player ") + kTavixVersionString, commitLine}},
        {"player unknown option", {TAVIX_PLAYER, "--fullscreen", "--frames", "3"}, 2,
         {"tavix-player: unknown option --fullscreen", "usage: tavix-player [options] [engine options]"}},
        {"player zero frames", {TAVIX_PLAYER, "--frames", "0"}, 2, {"tavix-player: --frames needs a whole number of 1 or more"}},
        {"levels help", {TAVIX_LEVEL_TOOL, "--help"}, 0, {"usage: tavix-levels check LEVELS [--limit N]"}},
        {"levels nothing", {TAVIX_LEVEL_TOOL}, 2, {"tavix-levels: no command given", "usage: tavix-levels check LEVELS [--limit N]"}},
        {"levels unknown command", {TAVIX_LEVEL_TOOL, "solve", levels}, 2, {"tavix-levels: unknown command \"solve\""}},
        {"levels no folder", {TAVIX_LEVEL_TOOL, "check", "--limit", "9"}, 2,
         {"tavix-levels: check needs the levels folder (or, to replay, the level file) first"}},
        {"levels unknown option", {TAVIX_LEVEL_TOOL, "check", levels, "--fast"}, 2, {"tavix-levels: check takes no \"--fast\""}},
        {"levels option of another command", {TAVIX_LEVEL_TOOL, "layout", levels, "--limit", "9"}, 2,
         {"tavix-levels: layout takes no \"--limit\""}},
        {"levels missing value", {TAVIX_LEVEL_TOOL, "check", levels, "--limit"}, 2, {"tavix-levels: --limit is missing its value"}},
        {"levels bad limit", {TAVIX_LEVEL_TOOL, "check", levels, "--limit", "many"}, 2,
         {"tavix-levels: --limit takes a number of states of 1 or more, not \"many\""}},
        {"levels build without out", {TAVIX_LEVEL_TOOL, "build", levels, "--content-data", levels}, 2, {"tavix-levels: build needs --out"}},
        {"levels negative start", {TAVIX_LEVEL_TOOL, "replay", levels + "/level-00.json", "--start-frame", "-1"}, 2,
         {"tavix-levels: --start-frame takes a frame number, not \"-1\""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ProcessRun run = RunTool(c.arguments, {}, m_Folder);
        EXPECT_EQ(run.status, c.status) << run.log;
        std::string expected;
        for (const std::string& line : c.firstLines)
            expected += line + "\n";
        EXPECT_EQ(run.log.substr(0, expected.size()), expected) << run.log;
        EXPECT_EQ(run.log.find("applicationDidFinishLaunching"), std::string::npos) << "the engine never started";
    }

    // Help groups its options: the saving ones together, below the drawing ones.
    const std::string help = RunTool({TAVIX_PLAYER, "--help"}, {}, m_Folder).log;
    for (const char* option : {"--data DIR", "--headless", "--frames N", "--input FILE", "--screenshot FILE.png", "--help", "--version"})
        EXPECT_EQ(Count(help, std::string("\n  ") + option), 1u) << option;
    const size_t drawing = help.find("\nHow to draw:\n");
    const size_t saving = help.find("\nSaving what was drawn and heard:\n");
    ASSERT_NE(drawing, std::string::npos) << help;
    ASSERT_NE(saving, std::string::npos) << help;
    EXPECT_LT(drawing, help.find("\n  --rendering-api"));
    EXPECT_LT(help.find("\n  --rendering-api"), saving);
    EXPECT_NE(help.find("--screenshot FILE.png save a frame as PNG (the last one of --frames unless --screenshot-frame says)\n  --screenshot-frame N"),
              std::string::npos)
        << help;
}

TEST_F(PlayerProcessTest, WithoutDataTheFolderBesideTheExecutableIsPlayedWhateverTheWorkingFolder)
{
    // The working folder holds no data; engine options still reach the engine.
    const ProcessRun run = RunTool({TAVIX_PLAYER, "--headless", "--frames", "3", "-batchmode"}, {}, m_Folder);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.front(), '\n') << "the process entry's newline comes first";
    EXPECT_NE(run.log.find("-> first scene loaded"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("-> applicationWillTerminate()"), std::string::npos) << run.log;
}

TEST_F(PlayerProcessTest, ReplayedPausesChangeOnlyOnceAndAPauseNeverResumedStillEnds)
{
    struct Case
    {
        const char* label;
        const char* events;
        std::vector<std::string> extra;
        bool endsIdle;
        size_t snapshots;
    };
    const Case cases[] = {
        {"two pauses, one resume", R"({"frame": 2, "type": "pause"}, {"frame": 3, "type": "pause"}, {"frame": 4, "type": "resume"})",
         {"--frames", "20"}, false, 1},
        {"never resumed, --frames", R"({"frame": 2, "type": "pause"})", {"--frames", "40"}, true, 1},
        {"never resumed, no limit", R"({"frame": 2, "type": "pause"})", {}, true, 1},
        {"resumed in the same frame", R"({"frame": 2, "type": "pause"}, {"frame": 2, "type": "resume"})", {"--frames", "10"}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Write("replay.json", std::string(R"({"events": [)") + c.events + "]}");
        std::vector<std::string> extra = {"--input", (m_Folder / "replay.json").string()};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, extra);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(Count(run.log, "-> applicationWillResignActive()"), 1u) << run.log;
        // While inactive the window keeps a still of the last frame, made on the next pass of the loop:
        // an application active again by then makes none.
        EXPECT_EQ(Count(run.log, "-> snapshot 640x1136\n"), c.snapshots) << run.log;
        EXPECT_EQ(Count(run.log, "paused with no event left to resume it"), c.endsIdle ? 1u : 0u) << run.log;
        EXPECT_NE(run.log.find("-> applicationWillTerminate()"), std::string::npos) << run.log;
    }
}

TEST_F(PlayerProcessTest, ThePlayerReadsItsInfoDictionaryAndPosesAsTheGivenModel)
{
    const ProcessRun run = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2", "--device-model", "iPhone9,3"});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("-> bundle com.tavix.puzzle 1.0 on iPhone9,3\n"), std::string::npos) << run.log;

    // A data folder whose dictionary is junk still plays, with a line saying so and no bundle answers.
    const fs::path data = m_Folder / "Data";
    fs::copy(TAVIX_BUILT_DATA, data, fs::copy_options::recursive);
    std::ofstream(data / "Info.plist", std::ios::binary) << std::string("\x00\xff<plist><dict><key>", 20);
    const ProcessRun junk = RunPlayer(data.string(), {"--frames", "2"});
    EXPECT_EQ(junk.status, 0) << junk.log;
    EXPECT_NE(junk.log.find("Info dictionary: Info.plist: not an XML property list"), std::string::npos) << junk.log;
    EXPECT_NE(junk.log.find("-> bundle   on "), std::string::npos) << junk.log;

    const ProcessRun missing = RunTool({TAVIX_PLAYER, "--device-model"});
    EXPECT_EQ(missing.status, 2) << missing.log;
}

namespace
{
// One "touch ..." line the game test's level runner logs.
struct LoggedTouch
{
    int finger;
    int phase;
    float x;
    float y;
    int frame;
};

// The records of the log's lines that start with the prefix (after a line break); parse fills one from a
// line and answers whether it could.
template <class Record, class Parse>
std::vector<Record> LoggedRecords(const std::string& log, const std::string& prefix, Parse parse)
{
    std::vector<Record> records;
    const std::string start = "\n" + prefix;
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1))
    {
        Record record{};
        if (parse(log.c_str() + at + 1, record))
            records.push_back(record);
    }
    return records;
}

std::vector<LoggedTouch> LoggedTouches(const std::string& log)
{
    return LoggedRecords<LoggedTouch>(log, "touch ", [](const char* line, LoggedTouch& touch) {
        float deltaTime = 0.0f;
        const bool read = std::sscanf(line, "touch %d %d at %f,%f frame %d dt %f", &touch.finger, &touch.phase, &touch.x, &touch.y,
                                      &touch.frame, &deltaTime) == 6;
        EXPECT_NEAR(deltaTime, 1.0f / 30.0f, 1e-3f) << "a replay's frames are the link's, 30 a second";
        return read;
    });
}

std::string ReadSource(const fs::path& path)
{
    const std::string text = ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    return text;
}

// The content's managers with the game test's image named after the engine API's, whatever other
// images the content names after it.
std::string WithGameTestImage(std::string managers)
{
    return ReplacedOnce(managers, R"("m_AssemblyNames": ["TavixEngine.dll")", R"("m_AssemblyNames": ["TavixEngine.dll", "GameTest.dll")");
}

std::string PlayerProcessTest::BuildGameTestContent()
{
    const fs::path test(TAVIX_GAMETEST_DATA);
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])",
                            R"("scenes": ["Assets/Scenes/Start.tavix", "Assets/Scenes/Level1.tavix"])");
    managers = WithGameTestImage(managers);
    std::map<std::string, std::string> sources = {{"globalgamemanagers", managers}};
    for (const char* name : {"globalgamemanagers.assets", "level0", "level1", "sharedassets1.assets"})
        sources[name] = ReadSource(test / (std::string(name) + ".json"));
    return BuildContent(sources, false, TAVIX_GAMETEST_CONTENT_TOOL);
}
} // namespace

// The player's content with a second level and a script behaviour (Tests/Classes/GameTest): the level
// runner loads level 1 in a coroutine, reads the replayed touches, logs through Debug and keeps its
// progress in the player preferences.
TEST_F(PlayerProcessTest, TheGamesPreferencesAreWrittenToTheLibraryFolderAndSurviveARestart)
{
    const std::string data = BuildGameTestContent();
    Write("replay.json", R"({"events": [
        {"frame": 6, "type": "touchBegan", "finger": 0, "x": 100, "y": 200},
        {"frame": 7, "type": "touchEnded", "finger": 0, "x": 100, "y": 200},
        {"frame": 10, "type": "quit"}]})");
    const fs::path home = m_Folder / "home";
    fs::create_directories(home);
    const std::string homeText = home.string();
    const std::string cloudText = (m_Folder / "shared").string();
    const Environment environment = {{"HOME", homeText.c_str()}, {"XDG_DATA_HOME", cloudText.c_str()}};
    const std::vector<std::string> arguments = {TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input",
                                                (m_Folder / "replay.json").string()};

    const ProcessRun first = RunTool(arguments, environment);
    ASSERT_EQ(first.status, 0) << first.log;
    EXPECT_NE(first.log.find("PlayerPrefsAutoSync: Loaded."), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("PlayerPrefsAutoSync: iCloud Supported. Initializing."), std::string::npos) << first.log;
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << first.log;
    const fs::path file = fs::directory_iterator(preferences)->path();
    const std::string written = ReadFile(file);
    EXPECT_NE(written.find(R"("taps":1)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("level":1)"), std::string::npos) << written;

    // A value of an earlier session is read at the start, kept beside the new ones and written again.
    std::ofstream(file, std::ios::trunc) << R"({"earlier session": 5, "ratio": 2.0})";
    const ProcessRun second = RunTool(arguments, environment);
    ASSERT_EQ(second.status, 0) << second.log;
    const std::string rewritten = ReadFile(file);
    EXPECT_NE(rewritten.find(R"("earlier session":5)"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find(R"("ratio":2.0)"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find(R"("taps":1)"), std::string::npos) << rewritten;
}

TEST_F(PlayerProcessTest, AScriptedGameLoadsItsNextLevelReadsReplayedTouchesAndKeepsItsProgress)
{
    const std::string data = BuildGameTestContent();

    // Finger 1 goes down while finger 0 moves; the view is the headless 640x1136 surface, y upwards.
    Write("replay.json", R"({"events": [
        {"frame": 6, "type": "touchBegan", "finger": 0, "x": 100, "y": 200},
        {"frame": 7, "type": "touchMoved", "finger": 0, "x": 110, "y": 240},
        {"frame": 7, "type": "touchBegan", "finger": 1, "x": 300, "y": 40},
        {"frame": 8, "type": "touchEnded", "finger": 0, "x": 110, "y": 240},
        {"frame": 9, "type": "touchEnded", "finger": 1, "x": 300, "y": 40},
        {"frame": 12, "type": "quit"}]})");
    const ProcessRun run = RunTool({TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input", (m_Folder / "replay.json").string()});
    ASSERT_EQ(run.status, 0) << run.log;

    // Each script entry carries the script's frames, not the logging machinery's nor the engine's file.
    const char* const inOrder[] = {
        "-> first scene loaded: 1 root objects\n",
        // The coroutine's first step runs inside Start; after the yield the engine resumes it.
        "\nloading level 1 at frame 1, time 0.000\nGame.LevelRunner:LoadNextLevel()\n",
        "Game.LevelRunner:Start()\n",
        "\nlevel 1 loaded (done True) at frame 3\nGame.LevelRunner:LoadNextLevel()\n",
        "\nboard Level 1 Board, title gone True\n",
        "\ntouch 0 0 at 100,936 frame 8 dt 0.033\nGame.LevelRunner:Update()\n",
        "\nprogress saved: taps 1, level 1\nGame.LevelRunner:Update()\n",
        "\nprogress saved: taps 2, level 1\nGame.LevelRunner:Update()\n",
        "-> applicationWillTerminate()",
    };
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    EXPECT_EQ(run.log.find("TavixEngine.Debug:"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("script on this Behaviour is missing"), std::string::npos) << run.log;

    // The touches the script read are the replay's, one engine frame after their replay frame.
    const struct
    {
        int finger;
        int phase; // began 0, moved 1, stationary 2, ended 3
        float x;
        float y;
        int replayFrame;
    } expected[] = {{0, 0, 100, 936, 6}, {0, 1, 110, 896, 7}, {1, 0, 300, 1096, 7},
                    {0, 3, 110, 896, 8}, {1, 2, 300, 1096, 8}, {1, 3, 300, 1096, 9}};
    const std::vector<LoggedTouch> touches = LoggedTouches(run.log);
    ASSERT_EQ(touches.size(), std::size(expected)) << run.log;
    for (size_t i = 0; i < touches.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(touches[i].finger, expected[i].finger);
        EXPECT_EQ(touches[i].phase, expected[i].phase);
        EXPECT_NEAR(touches[i].x, expected[i].x, 1e-3f);
        EXPECT_NEAR(touches[i].y, expected[i].y, 1e-3f);
        // The game's UI shows with one hidden frame before the first shown one: two engine frames on.
        EXPECT_EQ(touches[i].frame, expected[i].replayFrame + 2);
    }
}

namespace
{
// One "spin ..." line of the game test's clip driver.
struct LoggedSpin
{
    int frame;
    float stateTime;
    float tileY;
};

std::vector<LoggedSpin> LoggedSpins(const std::string& log)
{
    return LoggedRecords<LoggedSpin>(log, "spin frame ", [](const char* line, LoggedSpin& spin) {
        return std::sscanf(line, "spin frame %d state time %f tile y %f", &spin.frame, &spin.stateTime, &spin.tileY) == 3;
    });
}

} // namespace

// The level's board with the game test's clip driver (Tests/Classes/GameTest/ClipDriver.cpp): the
// script finds the spinning tile's legacy state by name and doubles its speed, and plays one-shots of
// the board's sound at frames 10 and 25; the headless run on the replay's clock saves its mixed audio.
TEST_F(PlayerProcessTest, AScriptDoublesALegacyClipsSpeedAndPlaysOneShotsHeardAtTheirFrames)
{
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = WithGameTestImage(managers);
    std::string level = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "level0.json");
    level = ReplacedOnce(level, R"({"component": {"ref": 7100}}])", R"({"component": {"ref": 7100}}, {"component": {"ref": 7900}}])");
    // Only the script's one-shots sound.
    level = ReplacedOnce(level, R"("m_audioClip": {"ref": 10}, "m_PlayOnAwake": true)", R"("m_audioClip": {"ref": 10}, "m_PlayOnAwake": false)");
    level.insert(level.rfind(']'), R"(, {"id": 7900, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 4}, "m_Enabled": 1,
        "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}, "m_OneShotFrame": 10, "m_SecondOneShotFrame": 25}}
        )");
    const std::string data = BuildContent({{"globalgamemanagers", managers}, {"level0", level},
                                           {"globalgamemanagers.assets", ReadSource(fs::path(TAVIX_GAMETEST_DATA) / "globalgamemanagers.assets.json")}},
                                          false, TAVIX_GAMETEST_CONTENT_TOOL);
    Write("replay.json", R"({"events": [{"frame": 36, "type": "quit"}]})");
    const fs::path capture = m_Folder / "mixed.wav";
    const ProcessRun run = RunTool({TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input", (m_Folder / "replay.json").string(),
                                    "--audio-capture", capture.string()});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("\nspin state of 1 s, speed doubled\n"), std::string::npos) << run.log;

    // The state runs at twice the frame clock and the tile follows the clip at the state's time: the
    // position curve is y = 2f(1 - f) over the looping second.
    constexpr float kFrameSeconds = 1.0f / 30.0f;
    const std::vector<LoggedSpin> spins = LoggedSpins(run.log);
    ASSERT_GT(spins.size(), 30u) << run.log;
    int checked = 0;
    for (size_t i = 1; i < spins.size(); ++i)
    {
        if (spins[i - 1].stateTime <= 0.0f)
            continue; // the clip starts with the first animation update
        SCOPED_TRACE(spins[i].frame);
        EXPECT_NEAR(spins[i].stateTime - spins[i - 1].stateTime, 2.0f * kFrameSeconds, 2e-4f);
        const float f = spins[i].stateTime - std::floor(spins[i].stateTime);
        EXPECT_NEAR(spins[i].tileY, 2.0f * f * (1.0f - f), 2e-3f);
        ++checked;
    }
    EXPECT_GT(checked, 25);
    // The clip's half-turn event reaches the script with the state that fired it, every half second.
    EXPECT_EQ(Count(run.log, "\nhalf turn of tile: legacy True, the spin state True\n"), 2u) << run.log;
    EXPECT_EQ(Count(run.log, "\none-shot at frame "), 2u) << run.log;

    // Silence, the sound 0.3 s long, silence, the same sound 15 frames after the first, silence. The
    // mixer starts a sound at its next block, so an onset may come up to a block (1024 frames) late.
    const CapturedAudio audio = ReadCapture(capture);
    ASSERT_EQ(audio.channels, 2) << run.log;
    ASSERT_GT(audio.rate, 0);
    const std::vector<size_t> onsets = SoundOnsets(audio, audio.rate / 10);
    ASSERT_EQ(onsets.size(), 2u) << "frames captured: " << audio.samples.size() / 2;
    constexpr long kMixerBlock = 1024;
    const long apart = static_cast<long>(onsets[1]) - static_cast<long>(onsets[0]);
    EXPECT_NEAR(static_cast<double>(apart), 15.0 * audio.rate * kFrameSeconds, kMixerBlock);
    EXPECT_GT(onsets[0], static_cast<size_t>(audio.rate * kFrameSeconds)) << "nothing sounds before the script plays";
    for (size_t onset : onsets)
    {
        size_t last = onset;
        for (size_t frame = onset; frame < onset + static_cast<size_t>(audio.rate / 2) && frame * 2 < audio.samples.size(); ++frame)
            last = audio.samples[frame * 2] != 0.0f ? frame : last;
        EXPECT_NEAR(static_cast<double>(last - onset), 0.3 * audio.rate, audio.rate / 100.0) << "the beep lasts 0.3 s";
    }
    // Both one-shots are the same clip at the same volume: the same samples from their onsets on.
    for (size_t k = 0; k < 2000; k += 97)
        EXPECT_FLOAT_EQ(audio.samples[(onsets[0] + k) * 2], audio.samples[(onsets[1] + k) * 2]) << k;
}

// The game signs in to the local game service at its start: the service's sign-in view is shown on the
// root view controller and the game loses the focus; the replay ends it, the focus comes back and the
// sign-in, kept in the library folder's store, holds at the next start without a view.
TEST_F(PlayerProcessTest, TheGameServiceSignInViewIsEndedByTheReplayAndTheSignInSurvivesARestart)
{
    const std::string data = BuildGameTestContent();
    Write("GameService.json", R"({"available": true, "signIn": {"view": true},
        "localPlayer": {"id": "T:7", "alias": "Tester", "photo": "missing.png"}})");
    Write("replay.json", R"({"events": [{"frame": 8, "type": "gameServiceSignIn", "accept": true}, {"frame": 14, "type": "quit"}]})");
    const fs::path home = m_Folder / "home";
    fs::create_directories(home);
    const std::string homeText = home.string();
    const Environment environment = {{"HOME", homeText.c_str()}};
    std::vector<std::string> arguments = {TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input", (m_Folder / "replay.json").string(),
                                          "-game-service", (m_Folder / "GameService.json").string()};

    const ProcessRun first = RunTool(arguments, environment);
    ASSERT_EQ(first.status, 0) << first.log;
    const char* const inOrder[] = {
        "\ngame service signed in False at frame 1\n", "-> presented GameServiceSignIn\n", "\nfocus False\n",
        "-> dismissed GameServiceSignIn\n",        "\nfocus True\n",                  "\ngame service signed in True at frame",
    };
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = first.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << first.log;
        at = found;
    }
    const std::string store = ReadFile(home / ".local/share/tavix3d/Library/GameServiceStore.json");
    EXPECT_NE(store.find(R"("signedInPlayer":"T:7")"), std::string::npos) << store;

    Write("replay.json", R"({"events": [{"frame": 6, "type": "quit"}]})");
    const ProcessRun second = RunTool(arguments, environment);
    ASSERT_EQ(second.status, 0) << second.log;
    EXPECT_NE(second.log.find("\ngame service signed in True at frame 1\n"), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find("-> presented"), std::string::npos) << second.log;
}

// A script makes the six primitives in front of an orthographic camera: each takes its mesh from the
// built-in resources of the player's data folder and is drawn in its place.
TEST_F(PlayerProcessTest, PrimitivesMadeByAScriptAreDrawnWithTheirBuiltInMeshes)
{
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = WithGameTestImage(managers);
    const std::map<std::string, std::string> sources = {
        {"globalgamemanagers", managers},
        {"globalgamemanagers.assets", R"({"objects": [{"id": 1, "class": "PreloadData"},
            {"id": 2, "class": "VortanScript", "fields": {"m_Name": "PrimitiveShow", "m_ClassName": "PrimitiveShow",
             "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})"},
        {"level0", R"({"objects": [
            {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
             "m_Name": "Camera", "m_IsActive": true}},
            {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
            {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
             "m_BackGroundColor": {"r": 0, "g": 0, "b": 0.5, "a": 0},
             "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
             "near clip plane": 0.3, "far clip plane": 100, "orthographic": true, "orthographic size": 5,
             "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": 1}},
            {"id": 4, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 5}}, {"component": {"ref": 6}}],
             "m_Name": "Show", "m_IsActive": true}},
            {"id": 5, "class": "Transform", "fields": {"m_GameObject": {"ref": 4}}},
            {"id": 6, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 4}, "m_Enabled": 1,
             "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}}}]})"},
    };
    const std::string data = BuildContent(sources, false, TAVIX_GAMETEST_CONTENT_TOOL, true);
    const fs::path shot = m_Folder / "primitives.png";
    const ProcessRun run = RunTool({TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--frames", "4", "--screenshot", shot.string()});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("primitives made"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("could not be loaded from the resource file"), std::string::npos) << run.log;

    const std::string bytes = ReadFile(shot);
    PngDecoder decoder;
    decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_FALSE(decoder.IsFailed()) << run.log;
    constexpr int kWidth = 640, kHeight = 1136;
    ASSERT_EQ(decoder.GetWidth(), kWidth);
    ASSERT_EQ(decoder.GetHeight(), kHeight);
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4u);
    ASSERT_TRUE(decoder.Decode(rgba.data(), kWidth * 4, false, kTexFormatRGBA32));
    // World (x, y) to the file's pixel, top row first: ten units high, the width by the aspect.
    const auto pixel = [&](float x, float y) {
        const float halfWidth = 5.0f * static_cast<float>(kWidth) / kHeight;
        const int column = static_cast<int>((x / halfWidth * 0.5f + 0.5f) * kWidth);
        const int row = static_cast<int>((0.5f - y / 10.0f) * kHeight);
        return &rgba[(static_cast<size_t>(row) * kWidth + static_cast<size_t>(column)) * 4];
    };
    const char* const names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    for (int type = 0; type < 6; ++type)
    {
        const float x = type % 2 == 0 ? -1.4f : 1.4f, y = 3.0f * static_cast<float>(1 - type / 2);
        const uint8_t* centre = pixel(x, y);
        EXPECT_GT(centre[0], 200) << names[type] << " is drawn white at its place";
        EXPECT_GT(centre[1], 200) << names[type];
        // Beside the shape (its half width is 0.5) the background shows.
        const uint8_t* beside = pixel(x + 0.8f, y);
        EXPECT_LT(beside[0], 20) << names[type];
        EXPECT_NEAR(beside[2], 128, 2) << names[type];
    }
    // The capsule and cylinder stand two units high, the sphere one.
    EXPECT_GT(pixel(1.4f, 3.8f)[0], 200) << "capsule";
    EXPECT_GT(pixel(-1.4f, 0.8f)[0], 200) << "cylinder";
    EXPECT_LT(pixel(-1.4f, 3.8f)[0], 20) << "sphere";
}

// The launch image shows from the first surface on, before the first scene; a fixed landscape start
// orientation turns the headless surface when the game shows.
TEST_F(PlayerProcessTest, TheLaunchImageShowsFirstAndAFixedLandscapeStartTurnsTheSurface)
{
    const ProcessRun launch = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2"});
    EXPECT_EQ(launch.status, 0) << launch.log;
    const size_t image = launch.log.find("-> launch image 64x114 (LaunchImage.png)\n");
    ASSERT_NE(image, std::string::npos) << launch.log;
    EXPECT_NE(launch.log.find("-> first scene loaded", image), std::string::npos) << launch.log;
    EXPECT_EQ(launch.log.find("-> orientation"), std::string::npos) << launch.log;
    // Posing as a 4-inch phone picks that screen's asset image.
    const ProcessRun phone = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2", "--device-model", "iPhone5,1"});
    EXPECT_NE(phone.log.find("-> launch image 64x114 (LaunchImage~568h.png)\n"), std::string::npos) << phone.log;
    // The Metal device shows it too, and its screenshot saves the title's frame.
    const fs::path shot = m_Folder / "metal-title.png";
    const ProcessRun metal = RunPlayer(TAVIX_BUILT_DATA, {"--frames", "2", "--rendering-api", "metal", "--screenshot", shot.string()});
    EXPECT_EQ(metal.status, 0) << metal.log;
    const size_t metalImage = metal.log.find("-> launch image 64x114 (LaunchImage.png)\n");
    EXPECT_NE(metalImage, std::string::npos) << metal.log;
    EXPECT_NE(metal.log.find("-> first scene loaded", metalImage == std::string::npos ? 0 : metalImage), std::string::npos) << metal.log;
    const std::string bytes = ReadFile(shot);
    PngDecoder decoder;
    decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_FALSE(decoder.IsFailed()) << metal.log;
    ASSERT_EQ(decoder.GetWidth(), 640);
    ASSERT_EQ(decoder.GetHeight(), 1136);
    std::vector<uint8_t> rgba(640u * 1136u * 4u);
    ASSERT_TRUE(decoder.Decode(rgba.data(), 640 * 4, false, kTexFormatRGBA32));
    // The title's background in a corner, as GLES draws it.
    EXPECT_NEAR(rgba[0], 31, 1);
    EXPECT_NEAR(rgba[1], 38, 1);
    EXPECT_NEAR(rgba[2], 51, 1);

    // Player settings' start orientation 2 asks for code 4: the surface turns to 1136 x 640.
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("bundleVersion": "1.0")", R"("bundleVersion": "1.0", "defaultScreenOrientation": 2)");
    const std::string data = BuildContent({{"globalgamemanagers", managers}}, false);
    const ProcessRun run = RunPlayer(data, {"--frames", "4"});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(Count(run.log, "-> orientation 4, screen 1136x640\n"), 1u) << run.log;
}

// Under automatic rotation the replayed device turns carry the interface along; a half turn keeps the
// surface's shape, a quarter turn swaps it.
TEST_F(PlayerProcessTest, UnderAutoRotationTheReplayedDeviceTurnsTurnTheSurface)
{
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("bundleVersion": "1.0")", R"("bundleVersion": "1.0", "defaultScreenOrientation": 4)");
    const std::string data = BuildContent({{"globalgamemanagers", managers}}, false);
    Write("turns.json", R"({"events": [
        {"frame": 2, "type": "orientation", "orientation": 3},
        {"frame": 4, "type": "orientation", "orientation": 4},
        {"frame": 6, "type": "orientation", "orientation": 1},
        {"frame": 8, "type": "quit"}]})");
    const ProcessRun run = RunPlayer(data, {"--input", (m_Folder / "turns.json").string(), "--frames", "100"});
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const inOrder[] = {"-> orientation 3, screen 1136x640\n", "-> orientation 1, screen 640x1136\n", "-> applicationWillTerminate()"};
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    // The half turn from 3 to 4 kept the landscape surface.
    EXPECT_EQ(Count(run.log, "-> orientation"), 2u) << run.log;
}

// The message hub in the game test's player (Tests/Classes/GameTest/HubDemo.cpp, scene in HubData):
// replayed taps post to two listeners registered in scene order, one of which destroys itself when
// it hears Ping; the third tap reloads the scene, whose fresh hub knows nothing of the old one.
TEST_F(PlayerProcessTest, TheMessageHubDeliversInRegistrationOrderDropsTheDeadAndStartsAfreshAfterAReload)
{
    const fs::path test = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "HubData";
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = WithGameTestImage(managers);
    std::map<std::string, std::string> sources = {{"globalgamemanagers", managers}};
    for (const char* name : {"globalgamemanagers.assets", "level0"})
        sources[name] = ReadSource(test / (std::string(name) + ".json"));
    const std::string data = BuildContent(sources, false, TAVIX_GAMETEST_CONTENT_TOOL);
    std::string events;
    for (int frame : {4, 7, 10, 14})
        events += R"({"frame": )" + std::to_string(frame) + R"(, "type": "touchBegan", "finger": 0, "x": 100, "y": 200},
                   {"frame": )" + std::to_string(frame + 1) + R"(, "type": "touchEnded", "finger": 0, "x": 100, "y": 200},)";
    Write("replay.json", R"({"events": [)" + events + R"({"frame": 18, "type": "quit"}]})");
    const ProcessRun run = RunTool({TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input", (m_Folder / "replay.json").string()});
    ASSERT_EQ(run.status, 0) << run.log;

    const std::string nobody = std::string(Game::Texts::kHubNoObserversText) + "Ping\n";
    const std::string inOrder[] = {
        // Before anyone started, so before anyone registered; the hub's object joins the scene.
        "\nposter awake at frame 0\n", nobody, "-> first scene loaded: 4 root objects\n",
        "\nposter posts Ping on tap 1\n", "\nStayer heard Ping (tap 1) from Poster\n", "\nLeaver heard Ping (tap 1) from Poster\n",
        // Pong without an argument, to its one observer.
        "\nposter posts Pong\n", "\nStayer heard Pong\n",
        // The leaver is gone: skipped, and dropped from the list.
        "\nposter posts Ping on tap 2\n", "\nStayer heard Ping (tap 2) from Poster\n", "\nPing observers left: 1\n",
        "\nposter reloads the scene\n", "\nposter awake at frame 14\n", nobody,
        // The reloaded scene's listeners registered with the fresh hub.
        "\nposter posts Ping on tap 1\n", "\nStayer heard Ping (tap 1) from Poster\n", "\nLeaver heard Ping (tap 1) from Poster\n",
        "-> applicationWillTerminate()",
    };
    size_t at = 0;
    for (const std::string& line : inOrder)
    {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    EXPECT_EQ(Count(run.log, "Leaver heard Ping (tap 2)"), 0u) << run.log;
    EXPECT_EQ(Count(run.log, " heard "), 7u) << run.log;
    EXPECT_EQ(Count(run.log, nobody), 2u) << run.log;
}

namespace
{
// A frame the player saved as PNG, decoded to RGBA rows, the top row first.
struct SavedFrame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

SavedFrame ReadSavedFrame(const fs::path& path)
{
    SavedFrame frame;
    const std::string bytes = ReadFile(path);
    EXPECT_FALSE(bytes.empty()) << path;
    if (bytes.empty())
        return frame;
    PngDecoder decoder;
    decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    frame.width = decoder.GetWidth();
    frame.height = decoder.GetHeight();
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    EXPECT_TRUE(decoder.Decode(frame.rgba.data(), frame.width * 4, false, kTexFormatRGBA32));
    return frame;
}
} // namespace

// The tween scene of the game test's data: a woken tween component reports the table a caller wrote
// with mixed-case keys, an object walks a four-point path through its points at frames 0, 10, 20 and
// 30, and the screen-fade overlay over a white clear reads black at full and mid grey at half opacity;
// removed, it goes at the end of its frame and is made again.
TEST_F(PlayerProcessTest, TheTweenSceneReadsItsTableWalksItsPathAndFadesTheScreen)
{
    const fs::path test(TAVIX_GAMETEST_DATA);
    std::string managers = ReadSource(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = WithGameTestImage(managers);
    const std::map<std::string, std::string> sources = {{"globalgamemanagers", managers},
                                                        {"globalgamemanagers.assets", ReadSource(test / "TweenAssets.json")},
                                                        {"level0", ReadSource(test / "TweenScene.json")}};
    const std::string data = BuildContent(sources, false, TAVIX_GAMETEST_CONTENT_TOOL, true);
    Write("replay.json", R"({"events": [{"frame": 40, "type": "quit"}]})");

    // The overlay turns opaque at engine frame 5 and half transparent at frame 20.
    const struct
    {
        int frame;
        int grey;
    } shots[] = {{12, 0}, {28, 128}};
    std::string log;
    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.frame);
        const fs::path file = m_Folder / ("fade" + std::to_string(shot.frame) + ".png");
        const ProcessRun run = RunTool({TAVIX_GAMETEST_PLAYER, "--data", data, "--headless", "--input", (m_Folder / "replay.json").string(),
                                        "--screenshot", file.string(), "--screenshot-frame", std::to_string(shot.frame)});
        ASSERT_EQ(run.status, 0) << run.log;
        const SavedFrame frame = ReadSavedFrame(file);
        ASSERT_GT(frame.width, 8) << run.log;
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{frame.width / 2, frame.height / 2}, std::pair{frame.width - 3, frame.height - 3}})
        {
            const uint8_t* pixel = frame.At(x, y);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[channel], shot.grey, 2) << x << "," << y << " channel " << channel;
        }
        log = run.log;
    }

    EXPECT_NE(log.find("tween read: duration 2, delay 0.5, easing 24, repeat 2, frame 0, local True"), std::string::npos) << log;
    EXPECT_NE(log.find("overlay Screen Fade"), std::string::npos) << log;
    // Removal takes effect at the end of the frame; the reference that remains does not stop a new add.
    EXPECT_NE(log.find("overlay removed, still there this frame True"), std::string::npos) << log;
    EXPECT_NE(log.find("overlay gone True, made again True"), std::string::npos) << log;
    EXPECT_EQ(log.find("not supported"), std::string::npos) << "every enumeration text named a member\n" << log;
    // The curve passes through each point at k / 3 of the path.
    const float points[4][3] = {{-2.0f, 0.0f, 0.0f}, {0.0f, 1.5f, 0.5f}, {1.0f, -1.0f, 2.0f}, {3.0f, 0.5f, -1.0f}};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const std::string prefix = "path frame " + std::to_string(k * 10) + ": ";
        const size_t at = log.find(prefix);
        ASSERT_NE(at, std::string::npos) << log;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at + prefix.size(), "%f %f %f", &x, &y, &z), 3);
        EXPECT_NEAR(x, points[k][0], 1e-5f);
        EXPECT_NEAR(y, points[k][1], 1e-5f);
        EXPECT_NEAR(z, points[k][2], 1e-5f);
    }
}
