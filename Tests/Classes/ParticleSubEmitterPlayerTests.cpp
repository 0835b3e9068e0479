#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Tests/Classes/ParticleDumpLog.h"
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
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(SubEmitterSources(), {"GameTest.dll"}, log)) << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 40, "type": "quit"}]})");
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
    // The frame whose step carried the parents past their lifetime.
    float before = 0.0f;
    for (const auto& [frame, dump] : child)
        if (frame < firstWithParticles)
            before += dump.dt;
    EXPECT_LT(before, kParentLifetime) << "frame " << firstWithParticles;
    EXPECT_GE(before + child.at(firstWithParticles).dt, kParentLifetime) << "frame " << firstWithParticles;
    for (const DumpedParticle& p : last.particles)
    {
        EXPECT_NEAR(p.x, 2.0f, 1e-4f);
        EXPECT_NEAR(p.y, 1.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    }
}
