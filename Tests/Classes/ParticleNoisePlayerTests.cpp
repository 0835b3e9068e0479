// The noise module in the real player: the shared scene's one particle pushed by a noise field of
// each quality, found in the screenshot: it drifts from the emitter, lands on the same pixels run
// after run with one seed, and elsewhere with another.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
constexpr int kNoiseShotFrame = 12;
// A few pixels of the 1136-pixel-high view: a drift or a difference must be larger than this.
constexpr float kDistinct = 0.05f;
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};

std::map<std::string, std::string> NoiseScene(int quality, int seed)
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("randomSeed": 3)", R"("randomSeed": )" + std::to_string(seed));
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         R"("ShapeModule": {"enabled": false}, "NoiseModule": {"enabled": true, "strength": {"scalar": 4, "minMaxState": 0}, "quality": )" +
                             std::to_string(quality) + "},");
    return sources;
}

Spot PlayNoise(int quality, int seed)
{
    const ScenePlayHarness::Play play = PlayScreenshot(NoiseScene(quality, seed), {}, kNoiseShotFrame);
    Spot spot = FindParticle(play);
    EXPECT_GT(spot.pixels, 0) << "quality " << quality << " seed " << seed;
    return spot;
}

float Distance(const Spot& a, const Spot& b)
{
    return std::hypot(a.u - b.u, a.v - b.v);
}
} // namespace

TEST(ParticleNoisePlayer, EachQualityDriftsTheParticleTheSameWayForOneSeedAndElsewhereForAnother)
{
    const Spot emitter;
    for (int quality = 0; quality <= 2; ++quality)
    {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const Spot first = PlayNoise(quality, 3);
        const Spot again = PlayNoise(quality, 3);
        const Spot otherSeed = PlayNoise(quality, 4);
        EXPECT_GT(Distance(first, emitter), kDistinct) << first.u << "," << first.v;
        EXPECT_EQ(again.u, first.u);
        EXPECT_EQ(again.v, first.v);
        EXPECT_EQ(again.pixels, first.pixels);
        EXPECT_GT(Distance(otherSeed, first), kDistinct) << otherSeed.u << "," << otherSeed.v;
    }
}
