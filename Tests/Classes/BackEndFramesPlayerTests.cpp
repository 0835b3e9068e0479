#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The Metal display has no multisampled surface yet: both sides render at the quality level without
// anti-aliasing ("Good", the fourth built-in level).
constexpr int kQualityWithoutAntiAliasing = 3;
// Per channel, the drivers round lighting and filtering a step apart.
constexpr int kStepTolerance = 1;
// Shares of the frame allowed beyond that: texture minification in the menu's small pictures rounds
// up to three steps apart, and seams where two faces of a tile meet resolve depth differently
// (reversed floating-point depth on Metal, 24-bit on GLES).
constexpr double kShareBeyondStep = 0.0025;
constexpr int kFilteringTolerance = 3;
constexpr double kShareBeyondFiltering = 0.0002;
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
    int beyondStep = 0, beyondFiltering = 0, largest = 0;
};

Difference Compare(const ScenePlayHarness::Frame& a, const ScenePlayHarness::Frame& b)
{
    Difference d;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    {
        int pixel = 0;
        for (size_t c = 0; c < 3; ++c)
            pixel = std::max(pixel, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.beyondStep += pixel > kStepTolerance;
        d.beyondFiltering += pixel > kFilteringTolerance;
        d.largest = std::max(d.largest, pixel);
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
    // The build's content and generated scenes with the quality level changed.
    void SetUp() override
    {
        const fs::path generated = m_Harness.Scratch() / "Levels";
        fs::copy(fs::path(TAVIX_BUILT_DATA).parent_path() / "Levels", generated, fs::copy_options::recursive);
        std::string managers = ScenePlayHarness::ReadText(generated / "globalgamemanagers.json");
        const std::string quality = R"("class": "QualitySettings")";
        const size_t at = managers.find(quality);
        ASSERT_NE(at, std::string::npos) << "the generated managers list no quality settings";
        managers.insert(at + quality.size(), R"(, "fields": {"m_CurrentQuality": )" + std::to_string(kQualityWithoutAntiAliasing) + "}");
        std::ofstream(generated / "globalgamemanagers.json", std::ios::trunc) << managers;
        m_Harness.UseGeneratedFolder(generated);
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
        const bool agree = d.beyondStep <= kShareBeyondStep * pixels && d.beyondFiltering <= kShareBeyondFiltering * pixels;
        EXPECT_TRUE(agree) << d.beyondStep << " pixels beyond one step, " << d.beyondFiltering << " beyond three, largest "
                           << d.largest;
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
