// A legacy animation clip on a particle system's object drives a module field through the particle
// property binding in the real player: the clip holds the emission rate at 0 for its first second,
// then at 30 a second, and the dumped count follows it; the screenshot shows the emitted particles.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
constexpr float kRate = 30.0f;
constexpr float kRateStart = 1.0f; // seconds into the clip

std::map<std::string, std::string> Scene()
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    AddGameTestScripts(sources, {"ParticleDump"}, 2);
    std::string& assets = sources["sharedassets0.assets"];
    assets.insert(assets.rfind("]}"), R"(,
      {"id": 8, "class": "AnimationClip", "fields": {"m_Name": "Rate", "m_Legacy": true, "m_SampleRate": 30, "m_WrapMode": 8,
        "m_FloatCurves": [{"path": "", "attribute": "EmissionModule.rateOverTime.scalar", "classID": 198,
          "curve": {"m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4, "m_Curve": [
            {"time": 0, "value": 0}, {"time": 1, "value": 0}, {"time": 1.001, "value": 30}, {"time": 10, "value": 30}]}}]}})");
    std::string& level = sources["level0"];
    // No burst: every particle comes from the animated rate.
    level = ReplacedOnce(level, R"("m_BurstCount": 1)", R"("m_BurstCount": 0)");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 1000, "m_EmitCount": 1}},
      {"id": 10, "class": "Animation", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": true,
        "m_Animation": {"ref": 8, "file": "sharedassets0.assets"}, "m_Animations": [{"ref": 8, "file": "sharedassets0.assets"}],
        "m_WrapMode": 0, "m_PlayAutomatically": true, "m_AnimatePhysics": false, "m_CullingType": 0}})");
    return sources;
}
} // namespace

TEST(ParticleAnimatedPropertyPlayer, AClipAnimatingTheEmissionRateChangesTheEmittedCountOverTheClip)
{
    constexpr int kShot = 80;
    const ScenePlayHarness::Play play = PlayScreenshot(Scene(), {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    ASSERT_TRUE(dump.count(kShot)) << play.log;
    float elapsed = 0.0f;
    int checked = 0;
    for (const auto& [frame, frameDump] : dump)
    {
        elapsed += frameDump.dt;
        // A frame's worth of slack on either side of the step in the clip.
        const float emitting = elapsed - kRateStart;
        if (emitting < -frameDump.dt)
        {
            EXPECT_EQ(frameDump.count, 0) << "frame " << frame;
        }
        else if (emitting > frameDump.dt)
        {
            EXPECT_NEAR(frameDump.count, kRate * emitting, 2.0f) << "frame " << frame;
        }
        ++checked;
    }
    EXPECT_GT(checked, 70);
    EXPECT_GT(dump.at(kShot).count, 20);
    if (play.frame.width == 0)
        return;
    // The still particles sit on the emitter at the origin.
    const Probe drawn[] = {{0.0f, 0.0f, true}, {1.0f, 0.0f, false}, {0.0f, 1.0f, false}};
    ExpectProbes(play, drawn);
}
