// The game's start-up log, as `make run` shows it: a fresh start through the start scene into level
// 0 shows no failure, not even a lookup of a script class that nothing defines; the demonstration
// prints only the lines listed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// The start loader waits a second, so by then level 0 has started too.
constexpr int kStartupFrames = 60;

// Words of a failure in any log line.
const char* const kFailureWords[] = {"Unable to", "Exception", "Error", "issing", "ailed"};

std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size())
    {
        const size_t end = std::min(log.find('\n', start), log.size());
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
} // namespace

TEST(StartupLogPlayer, AFreshStartLogsNoFailure)
{
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": )" + std::to_string(kStartupFrames) + R"(, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("applicationWillTerminate"), std::string::npos) << "the whole run logged: " << play.log;
    for (const std::string& line : Lines(play.log))
        for (const char* word : kFailureWords)
            EXPECT_EQ(line.find(word), std::string::npos) << "a failure in the start-up log: " << line;
}

namespace
{
enum class On
{
    Both,
    Gles,
    Metal,
};

struct KnownLine
{
    const char* pattern; // the whole line
    On backEnd;          // where every demonstration prints it
};

// Every line a headless demonstration prints, on either back-end.
const KnownLine kDemonstrationLines[] = {
    {"", On::Both}, // the shell's first newline; the long form's closing blank lines
    {"PlayerPrefsAutoSync: Loaded\\.", On::Both},
    {"-> applicationDidFinishLaunching\\(\\)", On::Both},
    {"No display for a window \\(.+\\): running headless\\.", On::Both},
    {"-> demonstration replay /.+/Data/Replays/Demonstration\\.json", On::Both},
    {"-> bundle com\\.tavix\\.puzzle [0-9.]+ on .+", On::Both},
    {"PlayerPrefsAutoSync: iCloud is not supported on this device/OS version\\.", On::Both},
    {" ", On::Both}, // the long form's separator before the file name
    {"\\(Filename: Runtime/Platform/iOS/PlayerPrefsAutoSync\\.cpp Line: [0-9]+\\)", On::Both},
    {"-> applicationDidBecomeActive\\(\\)", On::Both},
    {"Renderer: .+", On::Gles},
    {"Vendor:   .+", On::Gles},
    {"Version:  OpenGL ES .+", On::Gles},
    {"GLES:     [23]", On::Gles},
    {"OPENGL LOG: Creating OpenGL ES [0-9.]+ graphics device ; Context level  <OpenGL ES [0-9.]+> ; Context handle -?[0-9]+", On::Gles},
    {"GfxDevice: creating device client; threaded=1", On::Metal},
    {"Init: screen size 640x1136", On::Metal},
    {"Initializing Metal device caps: .+", On::Metal},
    {"Initialize engine version: .+", On::Both},
    {"-> main surface 640x1136", On::Both},
    {"-> launch image [0-9]+x[0-9]+ \\(LaunchImage\\.png\\)", On::Both},
    {"Setting up [0-9]+ worker threads for the GI kit\\.", On::Both},
    {"  Thread -> id: [0-9a-f]+ -> priority: [0-9]+ ", On::Both},
    {"UnloadTime: [0-9.]+ ms", On::Both},
    {"-> first scene loaded: [0-9]+ root objects", On::Both},
    {"Unloading [0-9]+ Unused Serialized files \\(Serialized files now loaded: [0-9]+\\)", On::Both},
    {"Unloading [0-9]+ unused Assets to reduce memory usage\\. Loaded Objects now: [0-9]+\\.", On::Both},
    {"Total: [0-9.]+ ms \\(FindLiveObjects: [0-9.]+ ms CreateObjectMapping: [0-9.]+ ms MarkObjects: [0-9.]+ ms  DeleteObjects: [0-9.]+ ms\\)",
     On::Both},
    // The finished level's number, logged by the level's goal coroutine, with its script stack.
    {"1", On::Both},
    {"System\\.Runtime\\.CompilerServices\\.CoroutineEnumerator:MoveNext\\(\\)", On::Both},
    {"\\(Filename: .+/DebugBindings\\.gen Line: [0-9]+\\)", On::Both},
    {"-> replay ended at frame 400 in scene 1", On::Both},
    {"-> applicationWillTerminate\\(\\)", On::Both},
    // What it played and how to see it.
    {"-> the demonstration played [0-9]+ frames headless: .+", On::Both},
    {"   to watch it, run the player where there is a display .+", On::Both},
    {"   to see one of its frames: tavix-player --data .+ --demo --headless --screenshot shot\\.png --screenshot-frame [0-9]+", On::Both},
};

struct BackEnd
{
    const char* name;
    On lines;
    std::vector<std::string> options;
};
} // namespace

// The demonstration as `make run` plays it on a machine without a display or a session (no runtime
// folder, no window system): every line it prints is one of the known lines, each known line of its
// back-end shows, the finished level's number shows once and the unloads report the time they took.
TEST(StartupLogPlayer, TheDemonstrationPrintsOnlyItsKnownLines)
{
    const BackEnd backEnds[] = {
        {"gles", On::Gles, {}},
        {"metal", On::Metal, {"--rendering-api", "metal"}},
    };
    std::vector<std::regex> patterns;
    for (const KnownLine& known : kDemonstrationLines)
        patterns.emplace_back(known.pattern);
    for (const BackEnd& backEnd : backEnds)
    {
        SCOPED_TRACE(backEnd.name);
        ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
        const fs::path home = harness.Scratch() / "home";
        fs::create_directories(home);
        ScopedHome scopedHome(home);
        ScopedVariable driver("SDL_VIDEODRIVER", "no-such-driver");
        ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", "");
        ScopedVariable display("DISPLAY", "");
        ScopedVariable compositor("WAYLAND_DISPLAY", "");
        std::vector<std::string> options = {"--demo"};
        options.insert(options.end(), backEnd.options.begin(), backEnd.options.end());
        const ScenePlayHarness::Play play = harness.RunWithOptions(options);
        ASSERT_EQ(play.status, 0) << play.log;

        std::vector<bool> seen(patterns.size(), false);
        int levelNumbers = 0;
        for (const std::string& line : Lines(play.log))
        {
            bool known = false;
            for (size_t i = 0; i < patterns.size(); ++i)
            {
                const On on = kDemonstrationLines[i].backEnd;
                if ((on == On::Both || on == backEnd.lines) && std::regex_match(line, patterns[i]))
                {
                    known = seen[i] = true;
                    break;
                }
            }
            EXPECT_TRUE(known) << "an unexpected line: \"" << line.substr(0, 200) << "\"";
            levelNumbers += line == "1" ? 1 : 0;
            // The replay's clock stands still within a frame; the unload's own time does not.
            EXPECT_NE(line, "UnloadTime: 0.000000 ms") << "an unload that took no time";
        }
        for (size_t i = 0; i < patterns.size(); ++i)
        {
            const On on = kDemonstrationLines[i].backEnd;
            EXPECT_TRUE(seen[i] || (on != On::Both && on != backEnd.lines)) << "never printed: " << kDemonstrationLines[i].pattern;
        }
        EXPECT_EQ(levelNumbers, 1) << play.log;
    }
}
