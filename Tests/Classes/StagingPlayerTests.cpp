#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The staging build played headless on the replay's virtual 30 Hz clock: the stage (build index 0)
// opens with the long scatter intro (eight pieces, two framing objects, flyDuration 4) around a
// character on a start tile with a path tile ahead, and holds a spinner, a wobbling sphere and a menu
// button with its tap scaler; the same colour scene follows at build indices 1 and 2 of 3. Taps on
// the path tile come at frame 60 (during the intro) and 150 (after it), a release elsewhere at 200;
// the probe moves the menu's level out of the button's range at frame 100 and back at 180.
namespace
{
struct Sample
{
    float pieceX = 0, pieceY = 0, pieceZ = 0, frameZ = 0;
    int reveal = 0, taps = 0;
    float player = 0, spin = 0, bob = 0, vertexX = 0, vertexY = 0, vertexZ = 0, boundsMin = 0, boundsMax = 0, scale = 0, lit = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "stage ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        if (std::sscanf(log.c_str() + at,
                        "stage %d: piece %f %f %f frame %f reveal %d taps %d player %f spin %f bob %f vertex %f %f %f bounds %f %f scale %f lit %f",
                        &frame, &s.pieceX, &s.pieceY, &s.pieceZ, &s.frameZ, &s.reveal, &s.taps, &s.player, &s.spin, &s.bob, &s.vertexX,
                        &s.vertexY, &s.vertexZ, &s.boundsMin, &s.boundsMax, &s.scale, &s.lit) == 17)
            samples[frame] = s;
    }
    return samples;
}

constexpr int kFramesPerSecond = 30;
constexpr int kFlySeconds = 4;
constexpr int kEarlyTap = 60;
constexpr int kLateTap = 150;
constexpr int kOtherRelease = 200;
constexpr int kQuitFrame = 300;
constexpr float kTolerance = 1e-3f;
// The tinted cube's centre on the 640 x 1136 frame (x -0.75 under a camera two units high), and the
// other-layer cube's (x 0.75).
constexpr int kTintedX = 107, kOtherX = 533, kCubeY = 568;

std::string Taps()
{
    std::string events = R"({"events": [)";
    events += ScenePlayHarness::TapEvents(kEarlyTap, 320, 663) + ScenePlayHarness::TapEvents(kLateTap, 320, 663) +
              ScenePlayHarness::TapEvents(kOtherRelease, 600, 1100);
    return events + R"({"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})";
}

// A gradient's channel at t: a + (b - a) * t, truncated, from the hexadecimal pair at the offset.
int Channel(const char* start, const char* end, int offset, float t)
{
    const int a = std::stoi(std::string(start + offset, 2), nullptr, 16);
    const int b = std::stoi(std::string(end + offset, 2), nullptr, 16);
    return static_cast<int>(static_cast<float>(a) + static_cast<float>(b - a) * t);
}

class StagingPlayer : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path data(TAVIX_GAMETEST_DATA);
        std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])",
                                R"("scenes": ["Assets/Scenes/Stage.tavix", "Assets/Scenes/ColourA.tavix", "Assets/Scenes/ColourB.tavix"])");
        managers = ReplacedOnce(managers, R"("m_AssemblyNames": ["TavixEngine.dll")",
                                R"("m_AssemblyNames": ["TavixEngine.dll", "TavixEngine.UI.dll", "GameTest.dll")");
        const std::string colour = ScenePlayHarness::ReadText(data / "ColorScene.json");
        std::string log;
        ASSERT_TRUE(m_Harness.Build({{"globalgamemanagers", managers},
                                     {"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "StagingAssets.json")},
                                     {"level0", ScenePlayHarness::ReadText(data / "StagingScene.json")},
                                     {"level1", colour},
                                     {"level2", colour}},
                                    {}, log))
            << log;
        const std::filesystem::path home = m_Harness.Scratch() / "home";
        std::filesystem::create_directories(home);
        m_Home.emplace(home);
    }
    ScenePlayHarness::Play Play(int screenshotFrame)
    {
        ScenePlayHarness::Play play = m_Harness.Run(Taps(), screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        return play;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    std::optional<ScopedHome> m_Home;
};
} // namespace

// Pieces start at three times their home and land after flyDuration; the framing object starts at
// z x 12 and is back in 1.5 s from flyDuration - 2; the taps and the reveal come back together at the
// end, so the tap during the intro is refused and the one after it walks the character.
TEST_F(StagingPlayer, TheIntroScattersThePiecesHomeAndHoldsTheTapsUntilItsEnd)
{
    const ScenePlayHarness::Play play = Play(0);
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_TRUE(samples.count(1) && samples.count(kQuitFrame - 50)) << play.log;
    const Sample& first = samples.at(1);
    EXPECT_NEAR(first.pieceX, 3.0f, kTolerance);
    EXPECT_NEAR(first.pieceY, 0.0f, kTolerance);
    EXPECT_NEAR(first.pieceZ, 3.0f, kTolerance);
    EXPECT_NEAR(first.frameZ, 24.0f, kTolerance);
    EXPECT_EQ(first.taps, 0);
    EXPECT_EQ(first.reveal, 0);

    const int landed = 2 + kFlySeconds * kFramesPerSecond;
    EXPECT_GT(std::fabs(samples.at(landed - 10).pieceZ - 1.0f), kTolerance) << "still flying";
    EXPECT_NEAR(samples.at(landed + 2).pieceX, 1.0f, kTolerance);
    EXPECT_NEAR(samples.at(landed + 2).pieceZ, 1.0f, kTolerance);

    const int framingBack = 1 + (kFlySeconds - 2) * kFramesPerSecond;
    EXPECT_NEAR(samples.at(framingBack - 2).frameZ, 24.0f, kTolerance);
    EXPECT_GT(samples.at(framingBack + 40).frameZ, 2.0f + kTolerance) << "1.5 s on the way";
    EXPECT_NEAR(samples.at(framingBack + 48).frameZ, 2.0f, kTolerance);

    int tapsBack = -1;
    for (const auto& [frame, sample] : samples)
    {
        EXPECT_EQ(sample.taps, sample.reveal) << frame;
        if (tapsBack < 0 && sample.taps == 1)
            tapsBack = frame;
    }
    EXPECT_GE(tapsBack, 1 + kFlySeconds * kFramesPerSecond) << play.log;
    EXPECT_LE(tapsBack, 1 + kFlySeconds * kFramesPerSecond + 4) << play.log;
    EXPECT_LT(kEarlyTap, tapsBack);
    EXPECT_LT(tapsBack, kLateTap);
    EXPECT_NEAR(samples.at(kLateTap - 1).player, 0.0f, kTolerance) << "the tap during the intro was refused";
    EXPECT_NEAR(samples.at(kLateTap + 30).player, 1.0f, kTolerance) << "the tap after it walked the character";
}

// 60 degrees a second about y from the first frame, the bob from half a second on; the sphere's
// vertices move every frame within the displacement and its bounds follow them.
TEST_F(StagingPlayer, TheSpinnerTurnsSixtyDegreesASecondAndTheSphereWobblesWithItsBounds)
{
    const ScenePlayHarness::Play play = Play(0);
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_TRUE(samples.count(10) && samples.count(40)) << play.log;
    EXPECT_NEAR(samples.at(40).spin - samples.at(10).spin, 60.0f, 1e-2f);
    for (int frame = 1; frame < 14; ++frame)
        EXPECT_EQ(samples.at(frame).bob, 0.0f) << frame;
    float highest = 0.0f;
    for (int frame = 20; frame < 200; ++frame)
        highest = std::max(highest, samples.at(frame).bob);
    EXPECT_NEAR(highest, 0.2f, 0.01f);

    int moved = 0;
    for (int frame = 2; frame < 200; ++frame)
    {
        const Sample& s = samples.at(frame);
        const Sample& before = samples.at(frame - 1);
        moved += s.vertexX != before.vertexX ? 1 : 0;
        EXPECT_LE(s.boundsMin, s.vertexX + kTolerance) << frame;
        EXPECT_GE(s.boundsMax, s.vertexX - kTolerance) << frame;
        // The sphere's first vertex sits on its top (0, 0.5, 0); each axis moves by at most the strength.
        EXPECT_LT(std::fabs(s.vertexY - 0.5f), 0.25f + kTolerance) << frame;
    }
    EXPECT_GT(moved, 190);
    EXPECT_NE(samples.at(50).boundsMin, samples.at(100).boundsMin);
}

// The button's range is 0..1 and its scene scale 1: the start-up check grows it to 1.19 without the
// highlight; the release at frame 61 (level 0) lights the highlight, the one at 151 (level 3) shrinks
// it to 0.7, the one at 201 (level 0 again) grows it back.
TEST_F(StagingPlayer, TheTapScalerGrowsAndShrinksOnReleasesByTheMenusLevel)
{
    const ScenePlayHarness::Play play = Play(0);
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_TRUE(samples.count(kOtherRelease + 30)) << play.log;
    EXPECT_NEAR(samples.at(30).scale, 1.19f, kTolerance);
    EXPECT_NEAR(samples.at(kEarlyTap - 1).lit, 0.2f, kTolerance) << "the start-up check leaves the colour";
    EXPECT_NEAR(samples.at(kEarlyTap + 5).lit, 0.5f, kTolerance);
    EXPECT_NEAR(samples.at(kLateTap - 1).scale, 1.19f, kTolerance) << "the level left the range; no release yet";
    EXPECT_NEAR(samples.at(kLateTap + 20).scale, 0.7f, kTolerance);
    EXPECT_NEAR(samples.at(kOtherRelease - 1).scale, 0.7f, kTolerance);
    EXPECT_NEAR(samples.at(kOtherRelease + 20).scale, 1.19f, kTolerance);
}

// The same scene at build indices 1 and 2 of 3 tints its layer's cube along the gradients by 1/3 and
// 2/3 (truncated bytes); the cube on another layer keeps its shader's white.
TEST_F(StagingPlayer, TheColourSetupTintsTheLayerByTheScenesPlaceInTheBuild)
{
    namespace Texts = Game::Texts;
    const ScenePlayHarness::Play first = Play(0);
    const int sceneOne = ScenePlayHarness::FrameOf(first.log, "colour scene 1 of 3 started");
    const int sceneTwo = ScenePlayHarness::FrameOf(first.log, "colour scene 2 of 3 started");
    ASSERT_GT(sceneOne, 0) << first.log;
    ASSERT_GT(sceneTwo, sceneOne + 4) << first.log;
    for (const auto& [index, shotFrame] : {std::pair{1, sceneOne + 4}, std::pair{2, sceneTwo + 4}})
    {
        SCOPED_TRACE(index);
        const ScenePlayHarness::Play play = Play(shotFrame);
        ASSERT_GT(play.frame.width, 0) << play.log;
        const float t = static_cast<float>(index) / 3.0f;
        const uint8_t* tinted = play.frame.Pixel(kTintedX, kCubeY);
        for (int channel = 0; channel < 3; ++channel)
        {
            const int expected = Channel(Texts::kGradientStartText2, Texts::kGradientEndText2, 2 * channel, t);
            EXPECT_NEAR(tinted[channel], expected, 1) << "channel " << channel;
        }
        const uint8_t* other = play.frame.Pixel(kOtherX, kCubeY);
        EXPECT_EQ(other[0] + other[1] + other[2], 3 * 255);
    }
}
