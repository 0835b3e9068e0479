// Inherited velocity and the velocity limit in the real player: a world-space emitter moved by a
// script at a constant speed hands its velocity to the particles it bursts, and a fast emitter's
// particles never outrun the speed limit; checked from the dumped positions frame by frame and in the
// screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
const char* const kTurnedAboutY = R"({"x": 0, "y": 0.70710678, "z": 0, "w": 0.70710678})"; // forward onto world x
// A dump tolerance well below one frame's travel (about 0.067 units at 2 units a second).
constexpr float kDriftTolerance = 1e-4f;

// The shared particle scene with the dump and the glide scripts on the emitter, placed and turned,
// the module fields added after the shape and the fields of `replace` replaced once each.
std::map<std::string, std::string> Scene(const std::string& transform, float glideX, const std::string& modules,
                                         const std::map<std::string, std::string>& replace)
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": "ParticleDump", "m_ClassName": "ParticleDump", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}},
      {"id": 3, "class": "VortanScript", "fields": {"m_Name": "EmitterGlide", "m_ClassName": "EmitterGlide", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})";
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}])",
                         R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}, {"component": {"ref": 9}}, {"component": {"ref": 10}}])");
    level = ReplacedOnce(level, R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}})", transform + "}");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)", R"("ShapeModule": {"enabled": false},)" + modules);
    for (const auto& [from, to] : replace)
        level = ReplacedOnce(level, from, to);
    // The dump's emit frame lies past the run: it only logs.
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 1000, "m_EmitCount": 1}},
      {"id": 10, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}, "m_VelocityX": )" +
                             std::to_string(glideX) + "}}");
    return sources;
}


// Per frame each particle that lived in the frame before moved `speed` times the frame's delta along x
// and nowhere else; `checked` counts the particle frames compared.
void ExpectDriftAlongX(const ParticleSystemDump& dump, float speed, int& checked)
{
    for (auto it = dump.begin(); std::next(it) != dump.end(); ++it)
    {
        const ParticleFrameDump& before = it->second;
        const ParticleFrameDump& after = std::next(it)->second;
        const size_t lived = std::min(before.particles.size(), after.particles.size());
        for (size_t i = 0; i < lived; ++i)
        {
            EXPECT_NEAR(after.particles[i].x - before.particles[i].x, speed * after.dt, kDriftTolerance) << "frame " << std::next(it)->first;
            EXPECT_NEAR(after.particles[i].y, before.particles[i].y, kDriftTolerance);
            EXPECT_NEAR(after.particles[i].z, before.particles[i].z, kDriftTolerance);
            ++checked;
        }
    }
}
} // namespace

TEST(ParticleVelocityLimitPlayer, ABurstFromAMovingWorldSpaceEmitterKeepsTheEmittersVelocity)
{
    // The emitter glides from x = -2.5 at 2 units a second; its one particle bursts at 0.3 s.
    constexpr float kGlide = 2.0f;
    constexpr int kShot = 55;
    const std::map<std::string, std::string> burstLater = {{R"("time0": 0)", R"("time0": 0.3)"}};
    struct Case
    {
        const char* what;
        std::string module;
        float drift;
    };
    const Case cases[] = {
        {"inherited once at birth", R"("InheritVelocityModule": {"enabled": true, "m_Mode": 0, "m_Curve": {"scalar": 1, "minMaxState": 0}},)", kGlide},
        {"current velocity each step", R"("InheritVelocityModule": {"enabled": true, "m_Mode": 1, "m_Curve": {"scalar": 1, "minMaxState": 0}},)", kGlide},
        {"without the module", "", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScenePlayHarness::Play play =
            PlayScreenshot(Scene(R"("m_LocalPosition": {"x": -2.5, "y": 0, "z": 0})", kGlide, c.module, burstLater), {"GameTest.dll"}, kShot);
        const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
        const std::map<int, float> glide = ReadGlideLog(play.log, 0);
        ASSERT_GT(glide.size(), static_cast<size_t>(kShot)) << play.log;
        int checked = 0;
        ExpectDriftAlongX(dump, c.drift, checked);
        EXPECT_GT(checked, 40);
        // Moving with the emitter, the particle stays where the emitter is.
        const ParticleFrameDump& shot = dump.at(kShot);
        ASSERT_EQ(shot.particles.size(), 1u);
        const float x = shot.particles[0].x;
        if (c.drift != 0.0f)
            EXPECT_NEAR(x, glide.at(kShot), 2 * kGlide * shot.dt);
        else
            EXPECT_LT(x, glide.at(kShot) - 2.0f);
        if (play.frame.width == 0)
            continue;
        const Probe drawn[] = {{x, 0.0f, true}, {x + 0.8f, 0.0f, false}, {x - 0.8f, 0.0f, false}};
        ExpectProbes(play, drawn);
    }
}

TEST(ParticleVelocityLimitPlayer, AFastEmittersParticlesNeverOutrunTheSpeedLimit)
{
    // Born at 20 units a second along world x, limited to 3 with the whole excess removed at once.
    constexpr float kLimit = 3.0f;
    constexpr int kShot = 20;
    const std::map<std::string, std::string> fast = {{R"("startSpeed": {"scalar": 0, "minMaxState": 0})", R"("startSpeed": {"scalar": 20, "minMaxState": 0})"},
                                                     {R"("rateOverTime": {"scalar": 0, "minMaxState": 0})", R"("rateOverTime": {"scalar": 10, "minMaxState": 0})"}};
    const std::string clamp =
        R"("ClampVelocityModule": {"enabled": true, "magnitude": {"scalar": 3, "minMaxState": 0}, "separateAxis": false, "dampen": 1},)";
    const ScenePlayHarness::Play play =
        PlayScreenshot(Scene(std::string(R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}, "m_LocalRotation": )") + kTurnedAboutY, 0.0f, clamp, fast),
                       {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    int checked = 0;
    ExpectDriftAlongX(dump, kLimit, checked);
    EXPECT_GT(checked, 50);
    const ParticleFrameDump& shot = dump.at(kShot);
    ASSERT_GE(shot.particles.size(), 5u);
    float farthest = 0.0f;
    for (const DumpedParticle& p : shot.particles)
        farthest = std::max(farthest, p.x);
    // The burst's particle, born in the first frame that plays time and stepped by every frame's whole
    // delta after it, has travelled the limit's distance, not the start speed's (out of view).
    EXPECT_NEAR(farthest, kLimit * PlayedSinceStartBurst(dump, kShot), 1e-4f);
    if (play.frame.width == 0)
        return;
    const Probe streak[] = {{farthest, 0.0f, true}, {farthest * 0.5f, 0.0f, true}, {farthest + 0.8f, 0.0f, false}};
    ExpectProbes(play, streak);
}
