// Trails in the real player: an emitter gliding along x whose one particle rises from it along y,
// simulated in the emitter's space. Recorded in that space the ribbon rides with the emitter as a
// vertical strip below the particle; recorded in the world it stays where the particle was, a
// diagonal strip back along the emitter's path. Only the ribbons are drawn (render mode none).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
constexpr int kRenderModeNone = 5;
constexpr float kStartX = -1.5f;
constexpr float kStartY = -2.0f;
constexpr float kGlide = 1.0f;     // units a second along world x
constexpr float kRise = 1.0f;      // the particle's start speed, along the emitter's forward
constexpr float kTrailSeconds = 1.0f; // lifetime fraction 0.01 of a 100 s particle life
constexpr float kWidth = 0.5f;     // the particle size, so the ribbon's width
constexpr int kShot = 70;

std::map<std::string, std::string> Scene(bool worldSpace)
{
    // Render mode none draws only the trail, with the renderer's second material.
    std::map<std::string, std::string> sources = SceneSources(
        kRenderModeNone, kFront, R"(, "m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}, {"ref": 5, "file": "sharedassets0.assets"}])");
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": "EmitterGlide", "m_ClassName": "EmitterGlide", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})";
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}],)", "");
    level = ReplacedOnce(level, R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}])",
                         R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}, {"component": {"ref": 9}}])");
    // Turned -90 degrees about x: the emitter's forward is world y.
    level = ReplacedOnce(level, R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}})",
                         R"("m_LocalPosition": {"x": -1.5, "y": -2, "z": 0}, "m_LocalRotation": {"x": -0.70710678, "y": 0, "z": 0, "w": 0.70710678}})");
    level = ReplacedOnce(level, R"("moveWithTransform": 1)", R"("moveWithTransform": 0)");
    level = ReplacedOnce(level, R"("startSpeed": {"scalar": 0, "minMaxState": 0})", R"("startSpeed": {"scalar": 1, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0})", R"("startSize": {"scalar": 0.5, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         std::string(R"("ShapeModule": {"enabled": false}, "TrailModule": {"enabled": true, "lifetime": {"scalar": 0.01, "minMaxState": 0}, )") +
                             R"("minVertexDistance": 0.05, "worldSpace": )" + (worldSpace ? "true" : "false") + "},");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_VelocityX": 1}})");
    return sources;
}

} // namespace

TEST(ParticleTrailPlayer, LocalAndWorldRecordingLeaveTheirRibbonsWhereThePointsWere)
{
    for (bool worldSpace : {false, true})
    {
        SCOPED_TRACE(worldSpace ? "world recording" : "local recording");
        const ScenePlayHarness::Play play = PlayScreenshot(Scene(worldSpace), {"GameTest.dll"}, kShot);
        if (play.frame.width == 0)
            continue;
        // The particle rose for as long as the emitter glided: it is kRise x that time above it.
        const std::map<int, float> glide = ReadGlideLog(play.log, 0);
        ASSERT_EQ(glide.count(kShot), 1u) << "no glide line for the shot frame\n" << play.log;
        const float ex = glide.at(kShot);
        const float age = (ex - kStartX) / kGlide;
        ASSERT_GT(age, kTrailSeconds + 0.2f) << "the trail is full length by the shot";
        const float px = ex;
        const float py = kStartY + kRise * age;
        const float half = 0.5f * kWidth;
        if (!worldSpace)
        {
            // A vertical strip from the particle down one second of rise, kWidth wide.
            const float mid = py - 0.5f * kRise * kTrailSeconds;
            const Probe probes[] = {
                {px, mid, true},
                {px - 0.7f * half, mid, true},
                {px + 0.7f * half, mid, true},
                {px, py - 0.9f * kRise * kTrailSeconds, true},
                {px - 1.6f * half, mid, false},
                {px + 1.6f * half, mid, false},
                {px, py - 1.25f * kRise * kTrailSeconds, false},
                {px - 0.5f * kGlide * kTrailSeconds, mid, false},
            };
            ExpectProbes(play, probes);
            continue;
        }
        // A strip from the particle back along its world path (-kGlide, -kRise) per second, for one
        // second; across it by the unit normal of that direction.
        const float length = std::sqrt(kGlide * kGlide + kRise * kRise);
        const float nx = -kRise / length, ny = kGlide / length;
        const auto along = [&](float seconds, float across) {
            return std::pair<float, float>{px - kGlide * seconds + nx * across, py - kRise * seconds + ny * across};
        };
        const std::pair<float, float> points[] = {along(0.5f, 0), along(0.5f, 0.7f * half), along(0.5f, -0.7f * half), along(0.9f, 0),
                                                  along(0.5f, 1.6f * half), along(0.5f, -1.6f * half), along(1.25f, 0)};
        const bool covered[] = {true, true, true, true, false, false, false};
        for (size_t k = 0; k < std::size(points); ++k)
        {
            const Probe probe[] = {{points[k].first, points[k].second, covered[k]}};
            ExpectProbes(play, probe);
        }
        // Nothing rides with the emitter below the particle.
        const Probe below[] = {{px, py - 0.5f * kRise * kTrailSeconds, false}};
        ExpectProbes(play, below);
    }
}
