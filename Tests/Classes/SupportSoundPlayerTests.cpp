#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's sound-and-camera scene played headless on the replay's virtual 30 Hz clock (the
// audio kit on its timed null output): a layered music player fading in three looping layers, a sound
// tween on another source, a pinch zoom on the main camera and the screenshot key. The recorder logs
// the volumes, the tween's source and the field of view after every frame's updates.
namespace
{
struct Sample
{
    float layers[3] = {0, 0, 0};
    int playing[3] = {0, 0, 0};
    float volume = 0, pitch = 0, fov = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "sound ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        char p[3][8] = {};
        if (std::sscanf(log.c_str() + at, "sound %d: layers %f %f %f playing %7s %7s %7s tween %f %f fov %f", &frame, &s.layers[0],
                        &s.layers[1], &s.layers[2], p[0], p[1], p[2], &s.volume, &s.pitch, &s.fov) == 10)
        {
            for (int i = 0; i < 3; ++i)
                s.playing[i] = std::string(p[i]) == "True" ? 1 : 0;
            samples[frame] = s;
        }
    }
    return samples;
}

constexpr float kMaster = 0.8f;
constexpr float kRelative[] = {1.0f, 0.5f, 0.25f};
constexpr int kTweenFrame = 45;
constexpr int kShotFrame = 60;
constexpr int kPinchStart = 70;
constexpr int kPinchMoves = 14;
constexpr int kFingerStep = 20; // points per frame, each finger outwards

// Finger 0 and 1 on one row, spreading from 40 points apart by kFingerStep each per frame.
std::string PinchEvents()
{
    auto touch = [](int frame, const char* type, int finger, int x) {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": )" + std::to_string(finger) +
               R"(, "x": )" + std::to_string(x) + R"(, "y": 900},)";
    };
    std::string events = touch(kPinchStart, "touchBegan", 0, 300) + touch(kPinchStart, "touchBegan", 1, 340);
    for (int k = 1; k <= kPinchMoves; ++k)
        events += touch(kPinchStart + k, "touchMoved", 0, 300 - kFingerStep * k) + touch(kPinchStart + k, "touchMoved", 1, 340 + kFingerStep * k);
    events += touch(kPinchStart + kPinchMoves + 1, "touchEnded", 0, 300 - kFingerStep * kPinchMoves) +
              touch(kPinchStart + kPinchMoves + 1, "touchEnded", 1, 340 + kFingerStep * kPinchMoves);
    return events;
}
} // namespace

TEST(SupportSoundPlayer, MusicLayersTweenPinchAndTransparentScreenshot)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    harness.AddContentFile(data / "UnlitFade.shader", "Shaders/UnlitFade.shader");
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "SupportSoundAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "SupportSoundScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const std::string replay = R"({"events": [{"frame": )" + std::to_string(kShotFrame) + R"(, "type": "key", "key": "c", "pressed": true},
        {"frame": )" + std::to_string(kShotFrame + 1) + R"(, "type": "key", "key": "c", "pressed": false},)" +
                               PinchEvents() + R"({"frame": 115, "type": "quit"}]})";
    // The screenshot file's path is relative: the player writes it into its working directory.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(harness.Scratch());
    const ScenePlayHarness::Play play = harness.Run(replay);
    std::filesystem::current_path(before);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("music master 0.8 layers 3"), std::string::npos) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 100u) << play.log;

    // Each layer rises, never falling, to its own volume times the master and stays there, playing.
    for (int layer = 0; layer < 3; ++layer)
    {
        SCOPED_TRACE(layer);
        const float target = kRelative[layer] * kMaster;
        float previous = 0.0f;
        int reached = -1, rising = 0;
        for (const auto& [frame, s] : samples)
        {
            EXPECT_GE(s.layers[layer], previous - 1e-6f) << frame;
            rising += s.layers[layer] > previous && s.layers[layer] < target ? 1 : 0;
            previous = s.layers[layer];
            if (reached < 0 && std::fabs(s.layers[layer] - target) < 1e-5f)
                reached = frame;
        }
        EXPECT_GE(rising, static_cast<int>(target * 30.0f) - 2) << "a ramp at one volume unit a second, not a jump";
        ASSERT_GT(reached, 0);
        EXPECT_LE(reached, 45) << "the one-second fade is done by then";
        EXPECT_NEAR(samples.at(100).layers[layer], target, 1e-5f);
        EXPECT_EQ(samples.at(100).playing[layer], 1);
    }

    // The sound tween: volume from 1 to 0.25 and pitch from 1 to 1.5 together, linearly, over a second.
    const Sample& early = samples.at(kTweenFrame);
    EXPECT_EQ(early.volume, 1.0f);
    int steps = 0;
    for (int frame = kTweenFrame + 1; frame < kTweenFrame + 40; ++frame)
    {
        const Sample& s = samples.at(frame);
        EXPECT_NEAR((1.0f - s.volume) / 0.75f, (s.pitch - 1.0f) / 0.5f, 1e-4f) << frame;
        steps += s.volume < samples.at(frame - 1).volume ? 1 : 0;
    }
    EXPECT_GE(steps, 25);
    EXPECT_EQ(samples.at(kTweenFrame + 45).volume, 0.25f);
    EXPECT_EQ(samples.at(kTweenFrame + 45).pitch, 1.5f);

    // The spread zooms in by one step per moving frame, 60 down to the bound 15.
    EXPECT_EQ(samples.at(kPinchStart).fov, 60.0f);
    int zooms = 0;
    for (int frame = kPinchStart + 1; frame <= kPinchStart + kPinchMoves + 3; ++frame)
    {
        const float change = samples.at(frame).fov - samples.at(frame - 1).fov;
        EXPECT_TRUE(change == 0.0f || change == -4.0f || samples.at(frame).fov == 15.0f) << frame << ": " << change;
        zooms += change < 0.0f ? 1 : 0;
    }
    EXPECT_EQ(zooms, 12);
    EXPECT_EQ(samples.at(110).fov, 15.0f);

    // The screenshot: the opaque cube at alpha 255 in its own red, the background at 0, the half-blue
    // quad at about 128 with its colour recovered.
    const ScenePlayHarness::Frame shot = ScenePlayHarness::DecodePng(ScenePlayHarness::ReadText(harness.Scratch() / "screenshot.png"));
    ASSERT_GT(shot.width, 0) << "no screenshot was written";
    int opaque = 0, half = 0, clear = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint8_t* p = shot.Pixel(x, y);
            if (p[3] == 255)
            {
                ++opaque;
                EXPECT_TRUE(p[0] >= 250 && p[1] <= 5 && p[2] <= 5)
                    << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            }
            else if (p[3] >= 124 && p[3] <= 132)
            {
                ++half;
                EXPECT_NEAR(p[0], 51, 6) << x << "," << y;
                EXPECT_NEAR(p[1], 153, 6) << x << "," << y;
                EXPECT_NEAR(p[2], 255, 6) << x << "," << y;
            }
            else if (p[3] == 0)
                ++clear;
        }
    EXPECT_GT(opaque, 1000);
    EXPECT_GT(half, 1000);
    EXPECT_GT(clear, shot.width * shot.height / 2);
    EXPECT_EQ(shot.Pixel(4, 4)[3], 0);
}
