#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Classes/ParticlePlayerScene.h"

// The Metal device gives the same frame whichever way the device client runs it: on the graphics
// worker ("-force-gfx-mt"), on the main thread ("-force-gfx-st") or without the client
// ("-force-gfx-direct"). The game's own frames are compared in BackEndFramesPlayerTests; this scene
// adds what they lack: particles written by geometry jobs into the transient vertex store, moving and
// changing colour over their lives.
namespace
{
using namespace ParticlePlayerScene;

constexpr int kModesShotFrame = 24;
// A burst of particles at start and a stream after it, enough to cover pixels of every age.
constexpr int kMinimumLitPixels = 2000;

const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};

std::map<std::string, std::string> MovingParticles()
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("startLifetime": {"scalar": 100, "minMaxState": 0})", R"("startLifetime": {"scalar": 2, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("startSpeed": {"scalar": 0, "minMaxState": 0})", R"("startSpeed": {"scalar": 3, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0}})",
                         R"("startSize": {"scalar": 0.6, "minMaxState": 0}, "gravityModifier": {"scalar": 0.5, "minMaxState": 0}})");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         R"("ShapeModule": {"enabled": true, "type": 0, "radius": 1},
        "ColorModule": {"enabled": true, "gradient": {"minMaxState": 1, "maxGradient": {
          "key0": {"rgba": 4278190335}, "key1": {"rgba": 4294901760}, "ctime0": 0, "ctime1": 65535,
          "atime0": 0, "atime1": 65535, "m_Mode": 0, "m_NumColorKeys": 2, "m_NumAlphaKeys": 2}}},)");
    level = ReplacedOnce(level, R"("rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 1, "cntmax0": 1)",
                         R"("rateOverTime": {"scalar": 40, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 30, "cntmax0": 30)");
    return sources;
}

int LitPixels(const ScenePlayHarness::Frame& frame)
{
    int lit = 0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
        lit += frame.rgba[i] > 40 || frame.rgba[i + 1] > 40 || frame.rgba[i + 2] > 40;
    return lit;
}
} // namespace

TEST(MetalThreadingModesPlayer, MovingParticlesGiveTheSameBytesThreadedSingleThreadedAndDirect)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(MovingParticles(), {}, log)) << log;
    const std::string replay = R"({"events": [{"frame": )" + std::to_string(kModesShotFrame + 2) + R"(, "type": "quit"}]})";
    const std::vector<std::string> modes[] = {{"--rendering-api", "metal", "-force-gfx-mt"},
                                              {"--rendering-api", "metal", "-force-gfx-st"},
                                              {"--rendering-api", "metal", "-force-gfx-direct"}};
    std::string first;
    for (const std::vector<std::string>& options : modes)
    {
        SCOPED_TRACE(options.back());
        const ScenePlayHarness::Play play = harness.Run(replay, kModesShotFrame, options);
        ASSERT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Unsupported"), 0u) << play.log;
        EXPECT_GE(LitPixels(play.frame), kMinimumLitPixels) << "the particles are drawn";
        const std::string png = ScenePlayHarness::ReadText(harness.Scratch() / "frame.png");
        ASSERT_FALSE(png.empty()) << play.log;
        if (first.empty())
            first = png;
        else
            EXPECT_TRUE(png == first) << "the frame differs from the threaded one";
    }
}
