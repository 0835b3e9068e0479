// The motion modules in the real player: one particle of the shared particle scene moved by gravity,
// a force, velocity over lifetime or turned by rotation over lifetime, found in the screenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
constexpr float kFrameSeconds = 1.0f / 30.0f;
// The player's first frame plays no time and its second the nominal 0.02 s, in which the burst's
// particle is born: the shot of frame f follows f - 2 steps of a frame.
constexpr int kMotionShotFrame = 12;
constexpr int kMotionSteps = kMotionShotFrame - 2;
// Two pixels of the 1136-pixel-high view.
constexpr float kPositionTolerance = 0.018f;
const char* const kTurnedAboutZ = R"({"x": 0, "y": 0, "z": 0.70710678, "w": 0.70710678})"; // local x onto world y

// A frame is two steps: the particles' maximum step (0.03 s) splits it in halves.
constexpr int kStepsPerFrame = 2;

// The distance a particle at rest covers under a constant acceleration a over n frames, stepped in
// m = 2 n halves of h = dt / 2 with the velocity changed before each step's move: a h^2 m (m + 1) / 2.
float SteppedDistance(float a, int n)
{
    const float h = kFrameSeconds / kStepsPerFrame;
    const float m = static_cast<float>(n * kStepsPerFrame);
    return a * h * h * m * (m + 1.0f) * 0.5f;
}
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};

// The particle drawn centred at (u, v); a play without a frame has failed already.
void ExpectParticleAt(const ScenePlayHarness::Play& play, float u, float v)
{
    if (play.frame.width == 0)
        return;
    const Spot spot = FindParticle(play);
    ASSERT_GT(spot.pixels, 0);
    EXPECT_NEAR(spot.u, u, kPositionTolerance);
    EXPECT_NEAR(spot.v, v, kPositionTolerance);
}

// The shared scene with fields added to the Initial module, modules after the shape, the emitter
// turned and the simulation space set; `startSpeed` along the emitter's forward axis.
std::map<std::string, std::string> Scene(const std::string& initialFields, const std::string& modules, const std::string& emitterRotation = "",
                                         int space = 1, float startSpeed = 0.0f)
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("startSpeed": {"scalar": 0, "minMaxState": 0})",
                         R"("startSpeed": {"scalar": )" + std::to_string(startSpeed) + R"(, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0}})",
                         R"("startSize": {"scalar": 1, "minMaxState": 0})" + initialFields + "}");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)", R"("ShapeModule": {"enabled": false},)" + modules);
    level = ReplacedOnce(level, R"("moveWithTransform": 1)", R"("moveWithTransform": )" + std::to_string(space));
    if (!emitterRotation.empty())
        level = ReplacedOnce(level, R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}})",
                             R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}, "m_LocalRotation": )" + emitterRotation + "}");
    return sources;
}
} // namespace

TEST(ParticleMotionPlayer, GravityAndAConstantForceMoveTheParticleAsTheirStepsSumUp)
{
    struct Case
    {
        const char* what;
        std::string initialFields;
        std::string modules;
        float u, v;
    };
    const float gravity = SteppedDistance(9.81f, kMotionSteps);
    const float force = SteppedDistance(10.0f, kMotionSteps);
    const Case cases[] = {
        {"gravity, modifier 1", R"(, "gravityModifier": {"scalar": 1, "minMaxState": 0})", "", 0.0f, -gravity},
        {"a constant force along x", "",
         R"("ForceModule": {"enabled": true, "x": {"scalar": 10, "minMaxState": 0}, "y": {"scalar": 0, "minMaxState": 0}, "z": {"scalar": 0, "minMaxState": 0}},)",
         force, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectParticleAt(PlayScreenshot(Scene(c.initialFields, c.modules), {}, kMotionShotFrame), c.u, c.v);
    }
    // The summed steps, not the continuous a t^2 / 2, which lies some three pixels short here.
    const float t = kMotionSteps * kFrameSeconds;
    EXPECT_GT(gravity - 9.81f * t * t * 0.5f, kPositionTolerance);
}

// Velocity over lifetime of 3 along x under an emitter turned 90 degrees about the view axis: local
// curves follow the emitter (up the screen), world curves do not, in either simulation space.
TEST(ParticleMotionPlayer, VelocityOverLifetimeMovesInTheCurvesSpaceUnderATurnedEmitter)
{
    const float travelled = 3.0f * kMotionSteps * kFrameSeconds;
    struct Case
    {
        const char* what;
        int space;
        bool inWorldSpace;
        float u, v;
    };
    const Case cases[] = {
        {"local curves, local simulation", 0, false, 0.0f, travelled},
        {"world curves, local simulation", 0, true, travelled, 0.0f},
        {"local curves, world simulation", 1, false, 0.0f, travelled},
        {"world curves, world simulation", 1, true, travelled, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string module = std::string(R"("VelocityModule": {"enabled": true, "x": {"scalar": 3, "minMaxState": 0}, "y": {"scalar": 0, "minMaxState": 0}, "z": {"scalar": 0, "minMaxState": 0}, "inWorldSpace": )") +
                                   (c.inWorldSpace ? "true" : "false") + "},";
        ExpectParticleAt(PlayScreenshot(Scene("", module, kTurnedAboutZ, c.space), {}, kMotionShotFrame), c.u, c.v);
    }
}

// The default rotation over lifetime turns 45 degrees a second: after one second the quad of size 1
// is a diamond reaching 0.7071 along the axes, its former corners background.
TEST(ParticleMotionPlayer, RotationOverLifetimeTurnsTheQuad45DegreesInASecond)
{
    const int oneSecond = 1 + static_cast<int>(std::lround(1.0f / kFrameSeconds));
    const ScenePlayHarness::Play play = PlayScreenshot(Scene("", R"("RotationModule": {"enabled": true},)"), {}, oneSecond);
    if (play.frame.width == 0)
        return;
    const Probe diamond[] = {{0, 0, true}, {0.6f, 0, true}, {0, -0.6f, true}, {-0.6f, 0, true}, {0, 0.6f, true},
                             {0.4f, 0.4f, false}, {-0.4f, -0.4f, false}, {0.4f, -0.4f, false}};
    ExpectProbes(play, diamond);
}
