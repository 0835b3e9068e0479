#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's slider scene played headless on the replay's virtual 30 Hz clock: a replayed drag
// moves a 0..1 slider whose light-and-animation component sets a light's intensity and colour and the
// time of the shared two-second clip; the recorder logs them after every frame's updates.
namespace
{
struct Sample
{
    float value = 0, intensity = 0, r = 0, g = 0, b = 0, time = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "slider ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        if (std::sscanf(log.c_str() + at, "slider %d: value %f intensity %f colour %f %f %f time %f", &frame, &s.value, &s.intensity,
                        &s.r, &s.g, &s.b, &s.time) == 7)
            samples[frame] = s;
    }
    return samples;
}

constexpr int kFrameHeight = 1136;
constexpr int kTrackLeft = 40, kTrackLength = 400, kTrackY = 620; // frame pixels from the bottom left
constexpr float kClipSeconds = 2.0f;
constexpr float kFrameSeconds = 1.0f / 30.0f;

std::string Touch(int frame, const char* type, int x)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) +
           R"(, "y": )" + std::to_string(kFrameHeight - kTrackY) + "},";
}
} // namespace

TEST(SupportSliderPlayer, ADragSetsTheLightsIntensityAndColourAndTheClipsTime)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "SupportSliderAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "SupportSliderScene.json")}},
                              {"TavixEngine.UI.dll", "GameTest.dll"}, log))
        << log;
    // Grabbed at the left end, dragged to the middle and held, then on to the right end.
    std::string events = Touch(6, "touchBegan", kTrackLeft);
    for (int step = 1; step <= 4; ++step)
        events += Touch(6 + step, "touchMoved", kTrackLeft + kTrackLength * step / 8);
    for (int step = 1; step <= 4; ++step)
        events += Touch(20 + step, "touchMoved", kTrackLeft + kTrackLength / 2 + kTrackLength * step / 8);
    events += Touch(26, "touchEnded", kTrackLeft + kTrackLength);
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [)" + events + R"({"frame": 40, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 30u) << play.log;

    // Slider values and their light: 1 at the ends and 6 in the middle; orange (A) at 0, the middle of
    // orange and white (B) at 0.5, dark blue (C) at 1; the clip at value x its length.
    struct Case
    {
        int frame;
        float value, intensity, r, g, b;
    };
    const Case cases[] = {
        {4, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f},
        {18, 0.5f, 6.0f, 1.0f, 0.75f, 0.5f},
        {34, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frame);
        const Sample& s = samples.at(c.frame);
        EXPECT_NEAR(s.value, c.value, 1e-3f);
        EXPECT_NEAR(s.intensity, c.intensity, 1e-2f);
        EXPECT_NEAR(s.r, c.r, 1e-2f);
        EXPECT_NEAR(s.g, c.g, 1e-2f);
        EXPECT_NEAR(s.b, c.b, 1e-2f);
        EXPECT_NEAR(s.time, c.value * kClipSeconds, kFrameSeconds + 1e-3f) << "set after the default clip starts";
    }
    // While the drag moves, the intensity follows the value every frame.
    for (int frame = 7; frame <= 26; ++frame)
    {
        const Sample& s = samples.at(frame);
        EXPECT_NEAR(s.intensity, (s.value <= 0.5f ? s.value : 1.0f - s.value) * 10.0f + 1.0f, 1e-3f) << frame;
    }
}
