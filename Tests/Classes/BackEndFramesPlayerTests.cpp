#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The game's title, menu and first level played with the same replay on the GLES device and on the
// Metal device: the frames agree within the drivers' rounding, and the Metal frames are the same bytes
// whichever way the device client runs it.
namespace
{
namespace fs = std::filesystem;

// Per channel, the drivers round lighting and filtering a step apart.
constexpr int kStepTolerance = 1;
// Beyond that step, on at most this share of the frame: the edges of what was drawn, where the
// two drivers' 4-sample resolves cover an edge pixel's samples differently (any difference there; up to
// 108 steps measured), and seams where two faces of a tile meet
// without contrast, which resolve depth differently (reversed floating-point depth on Metal, 24-bit on
// GLES). An edge pixel has a neighbour more than kEdgeContrast apart.
constexpr double kShareBeyondStep = 0.0025;
constexpr int kEdgeContrast = 24;
// Off those edges: the seams, on at most this share of the frame and no further apart than an edge's
// contrast (19 steps measured).
constexpr double kShareOnSeams = 0.0005;
constexpr const char* kPreferencesFolder = ".local/share/tavix3d/Library/Preferences";
constexpr const char* kPreferencesFile = "com.tavix.puzzle.json";

struct Scene
{
    const char* name;
    const char* preferences; // stored before the run; empty for a fresh start
    int shotFrame;
    int quitFrame;
};
// Fresh: the title for a second, then level 0 fades in (faded in by frame 85). A stored current level
// opens the menu instead, ready by frame 80.
const Scene kScenes[] = {
    {"title", "", 10, 40},
    {"menu", R"({"CurrentLevel": 1, "UnlockedLevel": 1})", 80, 90},
    {"level", "", 85, 95},
};

struct Mode
{
    const char* name;
    std::vector<std::string> options;
};
const Mode kGles{"gles", {}};
const Mode kMetalModes[] = {
    {"metal-mt", {"--rendering-api", "metal", "-force-gfx-mt"}},
    {"metal-st", {"--rendering-api", "metal", "-force-gfx-st"}},
    {"metal-direct", {"--rendering-api", "metal", "-force-gfx-direct"}},
};

struct Difference
{
    int beyondStep = 0, beyondStepOffEdges = 0, largest = 0, largestOffEdges = 0;
};

// Largest channel difference between two pixels.
int PixelDistance(const uint8_t* a, const uint8_t* b)
{
    int distance = 0;
    for (int c = 0; c < 3; ++c)
        distance = std::max(distance, std::abs(int(a[c]) - int(b[c])));
    return distance;
}

// Whether the pixel lies on an edge of what was drawn: a neighbour differs from it by more than the
// contrast an anti-aliased edge leaves.
bool OnEdge(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* centre = &frame.rgba[(size_t(y) * frame.width + x) * 4];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height)
                continue;
            if (PixelDistance(centre, &frame.rgba[(size_t(ny) * frame.width + nx) * 4]) > kEdgeContrast)
                return true;
        }
    return false;
}

Difference Compare(const ScenePlayHarness::Frame& a, const ScenePlayHarness::Frame& b)
{
    Difference d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            const size_t at = (size_t(y) * a.width + x) * 4;
            const int pixel = PixelDistance(&a.rgba[at], &b.rgba[at]);
            d.largest = std::max(d.largest, pixel);
            if (pixel <= kStepTolerance)
                continue;
            ++d.beyondStep;
            if (OnEdge(a, x, y) || OnEdge(b, x, y))
                continue;
            ++d.beyondStepOffEdges;
            d.largestOffEdges = std::max(d.largestOffEdges, pixel);
        }
    return d;
}

void WritePng(const fs::path& path, const ScenePlayHarness::Frame& frame)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (WritePNG(frame.rgba.data(), frame.width, frame.height, frame.width * 4, 4, bytes))
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Both frames and their difference (each channel's, eight times brighter) beside the test's output.
void KeepForInspection(const std::string& name, const ScenePlayHarness::Frame& gles, const ScenePlayHarness::Frame& metal)
{
    constexpr int kDifferenceGain = 8;
    const fs::path folder = fs::current_path() / "BackEndFrames";
    fs::create_directories(folder);
    ScenePlayHarness::Frame difference = gles;
    for (size_t i = 0; i < difference.rgba.size() && i < metal.rgba.size(); ++i)
        difference.rgba[i] = (i % 4 == 3) ? 255 : uint8_t(std::min(255, kDifferenceGain * std::abs(int(gles.rgba[i]) - int(metal.rgba[i]))));
    WritePng(folder / (name + "-gles.png"), gles);
    WritePng(folder / (name + "-metal.png"), metal);
    WritePng(folder / (name + "-difference.png"), difference);
    ADD_FAILURE() << "frames kept in " << folder.string();
}

class BackEndFramesPlayer : public ::testing::Test
{
public:
    // The build's content and generated scenes as shipped: the "Fantastic" quality level, whose 2x
    // anti-aliasing both back-ends draw (Metal makes 4 samples: lavapipe has no 2-sample textures).
    void SetUp() override
    {
        m_Harness.UseGeneratedFolder(fs::path(TAVIX_BUILT_DATA).parent_path() / "Levels");
        std::string log;
        ASSERT_TRUE(m_Harness.Build({}, {}, log)) << log;
    }

    struct Shot
    {
        ScenePlayHarness::Frame frame;
        std::string png; // the file's bytes
    };
    Shot Play(const Scene& scene, const Mode& mode)
    {
        const fs::path home = m_Harness.Scratch() / (std::string("home-") + scene.name + "-" + mode.name);
        fs::create_directories(home / kPreferencesFolder);
        if (scene.preferences[0] != '\0')
            std::ofstream(home / kPreferencesFolder / kPreferencesFile, std::ios::trunc) << scene.preferences;
        ScopedHome scopedHome(home);
        const std::string replay = R"({"events": [{"frame": )" + std::to_string(scene.quitFrame) + R"(, "type": "quit"}]})";
        Shot shot;
        const ScenePlayHarness::Play play = m_Harness.Run(replay, scene.shotFrame, mode.options);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Unsupported"), 0u) << play.log;
        shot.frame = play.frame;
        shot.png = ScenePlayHarness::ReadText(m_Harness.Scratch() / "frame.png");
        return shot;
    }

    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

TEST_F(BackEndFramesPlayer, TitleMenuAndLevelAgreeOnBothBackEndsAndMetalMatchesItselfInEveryThreadingMode)
{
    for (const Scene& scene : kScenes)
    {
        SCOPED_TRACE(scene.name);
        const Shot gles = Play(scene, kGles);
        const Shot metal = Play(scene, kMetalModes[0]);
        ASSERT_GT(gles.frame.width, 0);
        ASSERT_EQ(metal.frame.width, gles.frame.width);
        ASSERT_EQ(metal.frame.height, gles.frame.height);
        const Difference d = Compare(gles.frame, metal.frame);
        const double pixels = double(gles.frame.width) * gles.frame.height;
        const bool agree = d.beyondStep <= kShareBeyondStep * pixels && d.beyondStepOffEdges <= kShareOnSeams * pixels &&
                           d.largestOffEdges <= kEdgeContrast;
        EXPECT_TRUE(agree) << d.beyondStep << " pixels beyond one step (largest " << d.largest << "), "
                           << d.beyondStepOffEdges << " of them off edges (largest " << d.largestOffEdges << ")";
        if (!agree)
            KeepForInspection(scene.name, gles.frame, metal.frame);
        for (const Mode& other : {kMetalModes[1], kMetalModes[2]})
        {
            const Shot again = Play(scene, other);
            EXPECT_FALSE(again.png.empty());
            EXPECT_TRUE(again.png == metal.png) << other.name << " differs from " << kMetalModes[0].name;
            if (again.png != metal.png)
                KeepForInspection(std::string(scene.name) + "-" + other.name, metal.frame, again.frame);
        }
    }
}

namespace
{
// The bundled demonstration's first scene change: its second tap finishes level 0, the level fades
// out and the menu's load is released into its intro; this frame lies in the intro.
constexpr int kSceneChangeFrame = 200;

// The demonstration's events up to the frame after the shot, then a quit (one event a line).
std::string DemonstrationUpTo(const std::string& demonstration, int lastFrame)
{
    std::string events;
    std::istringstream lines(demonstration);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(R"("frame": )");
        if (at == std::string::npos)
            continue;
        if (std::atoi(line.c_str() + at + 9) > lastFrame)
            break;
        events += line.substr(0, line.find_last_of('}') + 1) + ",\n";
    }
    return "{\"events\": [\n" + events + R"({"frame": )" + std::to_string(lastFrame) + R"(, "type": "quit"}]})";
}
} // namespace

// Across a scene change the replay's frames are those of its virtual clock alone: the menu's load is
// released at the same frame whether the Metal device runs threaded, on the main thread or direct,
// and on GLES, whose frame agrees within the drivers' rounding.
TEST_F(BackEndFramesPlayer, TheDemonstrationsFirstSceneChangeGivesTheSameFramesInEveryModeAndOnBothBackEnds)
{
    const std::string demonstration = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Replays" / "Demonstration.json");
    ASSERT_FALSE(demonstration.empty());
    const Scene change{"scene-change", "", kSceneChangeFrame, kSceneChangeFrame + 2};
    const std::string replay = DemonstrationUpTo(demonstration, change.quitFrame);
    ASSERT_NE(replay.find(R"("type": "touchBegan")"), std::string::npos) << replay;
    const auto play = [&](const Mode& mode) {
        const fs::path home = m_Harness.Scratch() / (std::string("home-") + change.name + "-" + mode.name);
        fs::create_directories(home / kPreferencesFolder);
        ScopedHome scopedHome(home);
        Shot shot;
        const ScenePlayHarness::Play run = m_Harness.Run(replay, change.shotFrame, mode.options);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_NE(run.log.find("-> replay ended at frame " + std::to_string(change.quitFrame) + " in scene 1\n"), std::string::npos)
            << mode.name << " is on the menu: " << run.log;
        shot.frame = run.frame;
        shot.png = ScenePlayHarness::ReadText(m_Harness.Scratch() / "frame.png");
        return shot;
    };
    const Shot threaded = play(kMetalModes[0]);
    ASSERT_FALSE(threaded.png.empty());
    for (const Mode& other : {kMetalModes[1], kMetalModes[2]})
    {
        const Shot again = play(other);
        EXPECT_TRUE(again.png == threaded.png) << other.name << " differs from " << kMetalModes[0].name;
        if (again.png != threaded.png && again.frame.width > 0)
            KeepForInspection(std::string(change.name) + "-" + other.name, threaded.frame, again.frame);
    }
    const Shot gles = play(kGles);
    ASSERT_EQ(gles.frame.width, threaded.frame.width);
    ASSERT_EQ(gles.frame.height, threaded.frame.height);
    const Difference d = Compare(gles.frame, threaded.frame);
    const double pixels = double(gles.frame.width) * gles.frame.height;
    EXPECT_TRUE(d.beyondStep <= kShareBeyondStep * pixels && d.beyondStepOffEdges <= kShareOnSeams * pixels &&
                d.largestOffEdges <= kEdgeContrast)
        << d.beyondStep << " pixels beyond one step (largest " << d.largest << "), " << d.beyondStepOffEdges << " of them off edges";
}
