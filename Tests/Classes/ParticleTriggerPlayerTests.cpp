// The trigger module in the real player: a stream of particles flies into a box collider that kills
// what enters it; none is left inside or past the box (dumped positions and the screenshot), and a
// test script counts the "OnParticleTrigger" message of every update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
const View kFront{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
constexpr int kShot = 90; // the dump's last frame
constexpr float kBoxHalfWidth = 0.5f;
constexpr float kParticleRadius = 0.1f; // half the start size at radius scale 1

// Particles from x = -2.38 along world x at 3 units a second, ten a second, into a unit-wide box at
// the origin named as the trigger module's first shape; the module fields as given. The start puts
// some kills in a frame's last step, where the dump can see the killed particle.
std::map<std::string, std::string> Scene(const std::string& trigger)
{
    std::map<std::string, std::string> sources = SceneSources(0, kFront);
    AddGameTestScripts(sources, {"ParticleDump", "ParticleTriggerCount"});
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}})",
                         R"("m_LocalPosition": {"x": -2.38, "y": 0, "z": 0}, "m_LocalRotation": {"x": 0, "y": 0.70710678, "z": 0, "w": 0.70710678}})");
    level = ReplacedOnce(level, R"("startSpeed": {"scalar": 0, "minMaxState": 0})", R"("startSpeed": {"scalar": 3, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0})", R"("startSize": {"scalar": 0.2, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("rateOverTime": {"scalar": 0, "minMaxState": 0})", R"("rateOverTime": {"scalar": 10, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         R"("ShapeModule": {"enabled": false}, "TriggerModule": {"collisionShape0": {"ref": 13}, )" + trigger + "},");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 1000, "m_EmitCount": 1}},
      {"id": 10, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}}},
      {"id": 11, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Volume", "m_IsActive": true}},
      {"id": 12, "class": "Transform", "fields": {"m_GameObject": {"ref": 11}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0}}},
      {"id": 13, "class": "BoxCollider", "fields": {"m_GameObject": {"ref": 11}, "m_Enabled": true, "m_IsTrigger": true,
        "m_Size": {"x": 1, "y": 4, "z": 4}, "m_Center": {"x": 0, "y": 0, "z": 0}}})");
    return sources;
}

// Frame number to the count of "OnParticleTrigger" messages the script had after that frame.
std::map<int, int> ReadTriggerCounts(const std::string& log)
{
    std::map<int, int> counts;
    for (size_t at = log.find("particle triggers "); at != std::string::npos; at = log.find("particle triggers ", at + 1))
    {
        char name[32];
        int frame = 0, count = 0;
        if (std::sscanf(log.c_str() + at, "particle triggers %31s %d: %d", name, &frame, &count) == 3)
            counts[frame] = count;
    }
    return counts;
}

// Drawn pixels of the screenshot whose centre lies between u0 and u1 world units from the view's centre.
int DrawnPixelsBetween(const ScenePlayHarness::Play& play, float u0, float u1)
{
    const float pixelsPerUnit = static_cast<float>(play.frame.height) / kViewHeight;
    int drawn = 0;
    for (int y = 0; y < play.frame.height; ++y)
        for (int x = 0; x < play.frame.width; ++x)
        {
            const float u = (x + 0.5f - play.frame.width / 2.0f) / pixelsPerUnit;
            if (u >= u0 && u < u1 && !IsBackground(play.frame.Pixel(x, y)))
                ++drawn;
        }
    return drawn;
}
} // namespace

TEST(ParticleTriggerPlayer, AKillingVolumeLeavesNoParticleInsideOrPastIt)
{
    const ScenePlayHarness::Play play = PlayScreenshot(Scene(R"("enabled": true, "inside": 1)"), {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    ASSERT_TRUE(dump.count(kShot)) << play.log;
    int living = 0, killed = 0;
    for (const auto& [frame, frameDump] : dump)
        for (const DumpedParticle& p : frameDump.particles)
        {
            // The swept sphere touches the box once its centre is within a radius of the face; such a
            // particle is killed in that step and removed by the next (within the frame when the frame
            // takes two steps, so only a kill in a frame's last step is seen here).
            EXPECT_LT(p.x, -kBoxHalfWidth) << "frame " << frame;
            if (p.x >= -kBoxHalfWidth - kParticleRadius)
            {
                EXPECT_GE(p.age, kParticleMaxAgePercent) << "frame " << frame << " x " << p.x;
                ++killed;
            }
            else if (frame == kShot)
            {
                ++living;
            }
        }
    EXPECT_GT(killed, 0);
    EXPECT_GT(living, 5);

    // One message per update while the module is on, with or without particles listed.
    const std::map<int, int> counts = ReadTriggerCounts(play.log);
    ASSERT_TRUE(counts.count(kShot)) << play.log;
    for (int frame = 10; frame < kShot; ++frame)
        EXPECT_EQ(counts.at(frame + 1), counts.at(frame) + 1) << "frame " << frame;

    if (play.frame.width == 0)
        return;
    EXPECT_GT(DrawnPixelsBetween(play, -2.4f, -kBoxHalfWidth - kParticleRadius), 50);
    EXPECT_EQ(DrawnPixelsBetween(play, -kBoxHalfWidth, 5.0f), 0);
}

TEST(ParticleTriggerPlayer, WithoutTheModuleTheStreamPassesTheVolumeAndNoMessageArrives)
{
    const ScenePlayHarness::Play play = PlayScreenshot(Scene(R"("enabled": false, "inside": 1)"), {"GameTest.dll"}, kShot);
    const ParticleSystemDump dump = ReadParticleDump(play.log).at("Dot");
    ASSERT_TRUE(dump.count(kShot)) << play.log;
    float farthest = -10.0f;
    for (const DumpedParticle& p : dump.at(kShot).particles)
        farthest = std::max(farthest, p.x);
    EXPECT_GT(farthest, kBoxHalfWidth + 1.0f);
    const std::map<int, int> counts = ReadTriggerCounts(play.log);
    ASSERT_TRUE(counts.count(kShot)) << play.log;
    EXPECT_EQ(counts.at(kShot), 0);
    if (play.frame.width == 0)
        return;
    EXPECT_GT(DrawnPixelsBetween(play, kBoxHalfWidth, 5.0f), 50);
}
