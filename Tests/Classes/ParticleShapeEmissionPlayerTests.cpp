#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ScenePlayHarness.h"

// A world-space system at (0, 2, 0) playing on awake in the real player: 120 particles a second from
// the surface of a sphere of radius 1, outward at 2 units a second, living one second.
TEST(ParticleShapeEmissionPlayer, TheRateFillsOneLifetimeAndEveryParticleLeavesTheSphereSurface)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ParticleShapeScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 95, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Sphere"), 1u) << play.log;
    const ParticleSystemDump& sphere = systems.at("Sphere");
    ASSERT_GT(sphere.size(), 80u) << play.log;

    constexpr float kRate = 120.0f;
    constexpr float kLifetime = 1.0f;
    constexpr float kSpeed = 2.0f;
    const Vector3f emitter(0.0f, 2.0f, 0.0f);
    double played = 0.0;
    for (const auto& [frame, dump] : sphere)
    {
        played += dump.dt;
        EXPECT_EQ(dump.state, kParticlePlayStatePlaying) << frame;
        // The rate's particles so far, and one lifetime's worth once the first have died.
        const double expected = kRate * std::min(played, double(kLifetime));
        EXPECT_NEAR(dump.count, expected, 4.0) << "frame " << frame << " after " << played << " s";
        for (const DumpedParticle& p : dump.particles)
        {
            // Born on the surface and moving straight out: the distance grows with the age.
            const float age = p.age / kParticleMaxAgePercent * kLifetime;
            const float distance = Magnitude(Vector3f(p.x, p.y, p.z) - emitter);
            EXPECT_NEAR(distance, 1.0f + kSpeed * age, 1e-3f) << "frame " << frame;
            EXPECT_LE(p.age, kParticleMaxAgePercent) << frame;
        }
    }
}

// The same system prewarmed: one cycle has already run when the first frame shows it.
TEST(ParticleShapeEmissionPlayer, APrewarmedLoopingSystemShowsItsSteadyCountOnTheFirstFrame)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ParticlePrewarmScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 40, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Warm"), 1u) << play.log;
    const ParticleSystemDump& warm = systems.at("Warm");
    ASSERT_FALSE(warm.empty());
    for (const auto& [frame, dump] : warm)
        EXPECT_NEAR(dump.count, 120, 6) << "frame " << frame;
}
