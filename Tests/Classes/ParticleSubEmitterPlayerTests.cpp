#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

// A death sub-emitter in the real player: a non-looping parent, moved to (2, 1, 0) and simulating
// locally, bursts two still particles that die after a quarter second; each death starts the first
// burst (3 particles) of a world-space child that does not play by itself. The child's dump (the game
// test's ParticleDump, which seeds nothing with its emit frame out of reach) shows the counts and
// that every child particle starts where its parent died.
namespace
{
constexpr float kParentLifetime = 0.25f;

std::map<std::string, std::string> SubEmitterSources()
{
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": "ParticleDump", "m_ClassName": "ParticleDump", "m_Namespace": "Game",
                                                    "m_AssemblyName": "GameTest.dll"}}]})";
    const std::string still = R"("startSpeed": {"scalar": 0, "minMaxState": 0}, "startSize": {"scalar": 1, "minMaxState": 0})";
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Parent", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 2, "y": 1, "z": 0}}},
      {"id": 3, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 1}, "lengthInSec": 5, "simulationSpeed": 1, "looping": false, "prewarm": false, "playOnAwake": true,
        "autoRandomSeed": false, "moveWithTransform": 0, "scalingMode": 1, "randomSeed": 3,
        "InitialModule": {"startLifetime": {"scalar": 0.25, "minMaxState": 0}, )" +
                          still + R"(},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 2, "cntmax0": 2},
        "SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 7}, "type": 2, "properties": 0}]}}},
      {"id": 5, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}], "m_Name": "Child", "m_IsActive": true}},
      {"id": 6, "class": "Transform", "fields": {"m_GameObject": {"ref": 5}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0}}},
      {"id": 7, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 5}, "lengthInSec": 5, "simulationSpeed": 1, "looping": false, "prewarm": false, "playOnAwake": false,
        "autoRandomSeed": false, "moveWithTransform": 1, "scalingMode": 1, "randomSeed": 5,
        "InitialModule": {"startLifetime": {"scalar": 10, "minMaxState": 0}, )" +
                          still + R"(},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 3, "cntmax0": 3}}},
      {"id": 8, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 100000}}]})";
    return sources;
}
} // namespace

TEST(ParticleSubEmitterPlayer, DyingParentParticlesStartTheChildsBurstWhereTheyDied)
{
    const ScenePlayHarness::Play play = ParticlePlayerScene::PlayToFrame(SubEmitterSources(), {"GameTest.dll"}, 40);
    ASSERT_EQ(play.status, 0) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Child"), 1u) << play.log;
    const ParticleSystemDump& child = systems.at("Child");
    ASSERT_GT(child.size(), 30u) << play.log;
    // Nothing before the parents die (a quarter second in), then both deaths' bursts at once.
    EXPECT_EQ(child.begin()->second.count, 0) << play.log;
    const ParticleFrameDump& last = child.rbegin()->second;
    EXPECT_EQ(last.count, 6) << play.log;
    int firstWithParticles = -1;
    for (const auto& [frame, dump] : child)
    {
        if (dump.count == 0)
            continue;
        if (firstWithParticles < 0)
            firstWithParticles = frame;
        EXPECT_EQ(dump.count, 6) << "frame " << frame << ": both parents die in the same frame";
    }
    ASSERT_GT(firstWithParticles, 0) << play.log;
    // The frame whose step carried the parents (the start's burst) past their lifetime.
    EXPECT_LT(PlayedSinceStartBurst(child, firstWithParticles - 1), kParentLifetime) << "frame " << firstWithParticles;
    EXPECT_GE(PlayedSinceStartBurst(child, firstWithParticles), kParentLifetime) << "frame " << firstWithParticles;
    for (const DumpedParticle& p : last.particles)
    {
        EXPECT_NEAR(p.x, 2.0f, 1e-4f);
        EXPECT_NEAR(p.y, 1.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    }
}

// A firework in the real player: the shared particle scene's emitter "Dot", moved to (0, -3, 0) and
// turned so that its forward axis is world up, shoots one orange particle up at 4 units a second that
// dies after a second near (0, 1, 0); its death bursts three still particles of the world-space child
// "Spark" there, which take over the orange when the entry inherits colour. The screenshot is taken
// after the rocket has gone: only the sparks are drawn, in the rocket's colour, where it died.
namespace
{
using namespace ParticlePlayerScene;

const View kFireworkView{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
constexpr float kRocketStartY = -3.0f;
constexpr float kRocketSpeed = 4.0f;
constexpr float kRocketLifetime = 1.0f;
constexpr float kBurstY = kRocketStartY + kRocketSpeed * kRocketLifetime;
// The rocket dies in the frame its age passes a second: up to one replay frame (a thirtieth of a
// second) of travel later.
constexpr float kBurstTolerance = kRocketSpeed / 30.0f + 1e-3f;
constexpr int kFireworkShot = 75;
constexpr int kSparks = 3;
// The entry's properties bit for the particle's colour.
constexpr int kInheritColor = 1;

// `rocketModules` joins the rocket's module list (its trail, say), as module entries each followed by a
// comma: ` "TrailModule": {...},`.
std::map<std::string, std::string> FireworkScene(int properties, const std::string& rocketModules = "")
{
    std::map<std::string, std::string> sources = SceneSources(0, kFireworkView);
    AddGameTestScripts(sources, {"ParticleDump"}, 0);
    std::string& level = sources["level0"];
    // The dump component of AddGameTestScripts belongs on the spark, not on the rocket.
    level = ReplacedOnce(level, R"(, {"component": {"ref": 9}}])", "]");
    level = ReplacedOnce(level, R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}}})",
                         R"("m_LocalPosition": {"x": 0, "y": -3, "z": 0}, "m_LocalRotation": {"x": -0.70710678, "y": 0, "z": 0, "w": 0.70710678}}})");
    level = ReplacedOnce(level, R"("looping": true)", R"("looping": false)");
    level = ReplacedOnce(level, R"("InitialModule": {"startLifetime": {"scalar": 100, "minMaxState": 0}, "startSpeed": {"scalar": 0, "minMaxState": 0},)",
                         R"("InitialModule": {"startLifetime": {"scalar": 1, "minMaxState": 0}, "startSpeed": {"scalar": 4, "minMaxState": 0},
                          "startColor": {"maxColor": {"r": 1, "g": 0.5, "b": 0, "a": 1}, "minMaxState": 0},)");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         R"("ShapeModule": {"enabled": false},)" + rocketModules +
                             R"( "SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 12}, "type": 2, "properties": )" +
                             std::to_string(properties) + "}]},");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}, {"component": {"ref": 14}}],
        "m_Name": "Spark", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0}}},
      {"id": 12, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 10}, "lengthInSec": 5, "simulationSpeed": 1, "looping": false, "prewarm": false, "playOnAwake": false,
        "autoRandomSeed": false, "moveWithTransform": 1, "scalingMode": 1, "randomSeed": 5,
        "InitialModule": {"startLifetime": {"scalar": 10, "minMaxState": 0}, "startSpeed": {"scalar": 0, "minMaxState": 0},
                          "startSize": {"scalar": 1, "minMaxState": 0}},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 3, "cntmax0": 3}}},
      {"id": 13, "class": "ParticleSystemRenderer", "fields": {
        "m_GameObject": {"ref": 10}, "m_Enabled": true, "m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}],
        "m_RenderMode": 0, "m_MaxParticleSize": 100}},
      {"id": 14, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 100000}})");
    return sources;
}

bool IsOrange(const uint8_t* pixel)
{
    return pixel[0] > 230 && pixel[1] > 100 && pixel[1] < 155 && pixel[2] < 25;
}
} // namespace

TEST(ParticleSubEmitterPlayer, AFireworksSparksBurstWhereTheRocketDiedInItsColour)
{
    const ScenePlayHarness::Play play = PlayScreenshot(FireworkScene(kInheritColor), {"GameTest.dll"}, kFireworkShot);
    ASSERT_GT(play.frame.width, 0) << play.log;
    const ParticleSystemDump spark = ReadParticleDump(play.log).at("Spark");
    ASSERT_EQ(spark.count(kFireworkShot), 1u) << play.log;
    const ParticleFrameDump& shot = spark.at(kFireworkShot);
    ASSERT_EQ(shot.count, kSparks) << play.log;
    for (const DumpedParticle& p : shot.particles)
    {
        EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        EXPECT_NEAR(p.y, kBurstY, kBurstTolerance);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
    // The sparks in the rocket's orange at the burst; nothing left along the rocket's path.
    const uint8_t* burst = PixelAt(play, 0.0f, kBurstY);
    EXPECT_TRUE(IsOrange(burst)) << int(burst[0]) << "," << int(burst[1]) << "," << int(burst[2]);
    const Spot spot = FindParticle(play);
    EXPECT_NEAR(spot.u, 0.0f, 0.05f);
    EXPECT_NEAR(spot.v, kBurstY, kBurstTolerance + 0.05f);
    for (float v : {kRocketStartY, -1.0f})
        EXPECT_TRUE(IsBackground(PixelAt(play, 0.0f, v))) << "at y " << v;
}

TEST(ParticleSubEmitterPlayer, WithoutInheritingColourTheSparksKeepTheirOwnWhite)
{
    const ScenePlayHarness::Play play = PlayScreenshot(FireworkScene(0), {"GameTest.dll"}, kFireworkShot);
    ASSERT_GT(play.frame.width, 0) << play.log;
    EXPECT_TRUE(IsWhite(PixelAt(play, 0.0f, kBurstY)));
}

// The same firework with a trail on the rocket: a second material on its renderer draws the ribbon,
// which inherits the rocket's orange. On the way up the ribbon reaches from the launch point to the
// rocket, as wide as the rocket; it ends with the rocket, so the burst's shot shows only the sparks.
namespace
{
constexpr int kClimbShot = 20;
constexpr float kRocketSize = 1.0f;
constexpr float kScanStep = 0.02f;

std::map<std::string, std::string> FireworkWithTrailScene()
{
    std::map<std::string, std::string> sources =
        FireworkScene(kInheritColor, R"( "TrailModule": {"enabled": true, "lifetime": {"scalar": 1, "minMaxState": 0}, "minVertexDistance": 0.05},)");
    // The rocket's renderer comes first in the level; the spark's is appended after it.
    sources["level0"] = ReplacedOnce(sources["level0"], R"("m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}],)",
                                     R"("m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}, {"ref": 5, "file": "sharedassets0.assets"}],)");
    return sources;
}
} // namespace

TEST(ParticleSubEmitterPlayer, AFireworksRocketTrailsItsColourUpToItselfAndTheTrailEndsWithIt)
{
    const ScenePlayHarness::Play climb = PlayScreenshot(FireworkWithTrailScene(), {"GameTest.dll"}, kClimbShot);
    ASSERT_GT(climb.frame.width, 0) << climb.log;
    const float half = 0.5f * kRocketSize;
    // The rocket's square is the highest orange on its path.
    float top = kRocketStartY;
    for (float v = kBurstY + 1.0f; v > kRocketStartY; v -= kScanStep)
        if (IsOrange(PixelAt(climb, 0.0f, v)))
        {
            top = v;
            break;
        }
    const float rocketY = top - half;
    ASSERT_GT(rocketY, kRocketStartY + 1.5f) << "the rocket has climbed well clear of the launch point";
    ASSERT_LT(rocketY, kBurstY) << "the rocket is still alive";
    for (float y : {kRocketStartY + 0.5f, 0.5f * (kRocketStartY + rocketY), rocketY - 1.5f * half})
    {
        for (float x : {0.0f, -0.6f * half, 0.6f * half})
        {
            const uint8_t* pixel = PixelAt(climb, x, y);
            EXPECT_TRUE(IsOrange(pixel)) << "trail at " << x << ", " << y << ": " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
        }
        for (float x : {-1.6f * half, 1.6f * half})
            EXPECT_TRUE(IsBackground(PixelAt(climb, x, y))) << "beside the trail at " << x << ", " << y;
    }
    EXPECT_TRUE(IsBackground(PixelAt(climb, 0.0f, kRocketStartY - 0.6f))) << "below the launch point";

    const ScenePlayHarness::Play burst = PlayScreenshot(FireworkWithTrailScene(), {"GameTest.dll"}, kFireworkShot);
    ASSERT_GT(burst.frame.width, 0) << burst.log;
    EXPECT_TRUE(IsOrange(PixelAt(burst, 0.0f, kBurstY)));
    for (float v : {kRocketStartY, -1.0f})
        EXPECT_TRUE(IsBackground(PixelAt(burst, 0.0f, v))) << "the trail went with the rocket, at y " << v;
}

// A birth child in the real player: the shared scene's still particle, which lives for 100 s, is an
// emitter for the child "Trickle" (10 a second, a one-second cycle that does not loop, a quarter
// second of start delay). The child's dumped counts: nothing for the delay, ten a second for its
// duration, then no more.
namespace
{
constexpr float kTrickleDelay = 0.25f;
constexpr float kTrickleDuration = 1.0f;
constexpr int kTrickleRate = 10;

std::map<std::string, std::string> BirthChildScene()
{
    std::map<std::string, std::string> sources = SceneSources(0, kFireworkView);
    AddGameTestScripts(sources, {"ParticleDump"}, 0);
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"(, {"component": {"ref": 9}}])", "]");
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false},)",
                         R"("ShapeModule": {"enabled": false}, "SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 12}, "type": 0, "properties": 0}]},)");
    const size_t end = level.rfind("]}");
    level.insert(end, R"(,
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 14}}], "m_Name": "Trickle", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0}}},
      {"id": 12, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 10}, "lengthInSec": 1, "simulationSpeed": 1, "looping": false, "prewarm": false, "playOnAwake": false,
        "autoRandomSeed": false, "moveWithTransform": 1, "scalingMode": 1, "randomSeed": 5, "startDelay": {"scalar": 0.25, "minMaxState": 0},
        "InitialModule": {"startLifetime": {"scalar": 100, "minMaxState": 0}, "startSpeed": {"scalar": 0, "minMaxState": 0},
                          "startSize": {"scalar": 1, "minMaxState": 0}},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 10, "minMaxState": 0}, "m_BurstCount": 0}}},
      {"id": 14, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_EmitFrame": 100000}})");
    return sources;
}
} // namespace

TEST(ParticleSubEmitterPlayer, ABirthChildEmitsFromALivingParticleOverItsDelayAndDuration)
{
    const ScenePlayHarness::Play play = PlayToFrame(BirthChildScene(), {"GameTest.dll"}, 100);
    ASSERT_EQ(play.status, 0) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Trickle"), 1u) << play.log;
    const ParticleSystemDump& child = systems.at("Trickle");
    ASSERT_GT(child.size(), 80u) << play.log;
    int previous = 0;
    for (const auto& [frame, dump] : child)
    {
        // The child starts with its parent, the start's burst.
        const float elapsed = PlayedSinceStartBurst(child, frame);
        EXPECT_GE(dump.count, previous) << "frame " << frame << ": the child's particles live for 100 s";
        previous = dump.count;
        const float emitting = std::clamp(elapsed - kTrickleDelay, 0.0f, kTrickleDuration);
        // Within one particle of the rate over the time the particle has been emitting.
        EXPECT_NEAR(dump.count, emitting * kTrickleRate, 1.0f) << "frame " << frame << " at " << elapsed << " s";
    }
    EXPECT_NEAR(previous, kTrickleRate * kTrickleDuration, 1.0f);
}
