#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
// Builds the scene source with the game test's image, plays it headless to `quitFrame` and reads
// back the named system's per-frame dump (empty when the run or the build failed, with the log
// reported).
ParticleSystemDump PlaySceneDump(const std::string& scene, int quitFrame, const char* system)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    const bool built = harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleAssets.json")},
                                      {"level0", scene}},
                                     {"GameTest.dll"}, log);
    EXPECT_TRUE(built) << log;
    if (!built)
        return {};
    const std::string events = R"({"events": [{"frame": )" + std::to_string(quitFrame) + R"(, "type": "quit"}]})";
    const ScenePlayHarness::Play play = harness.Run(events);
    EXPECT_EQ(play.status, 0) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    const auto found = systems.find(system);
    EXPECT_NE(found, systems.end()) << play.log;
    return found != systems.end() ? found->second : ParticleSystemDump();
}

ParticleSystemDump PlayDump(const char* scene, int quitFrame, const char* system)
{
    return PlaySceneDump(ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_GAMETEST_DATA) / scene), quitFrame, system);
}
} // namespace

// A world-space system at (0, 2, 0) playing on awake in the real player: 120 particles a second from
// the surface of a sphere of radius 1, outward at 2 units a second, living one second.
TEST(ParticleShapeEmissionPlayer, TheRateFillsOneLifetimeAndEveryParticleLeavesTheSphereSurface)
{
    const ParticleSystemDump sphere = PlayDump("ParticleShapeScene.json", 95, "Sphere");
    ASSERT_GT(sphere.size(), 80u);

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

// The same system with particles that outlive the run, on the replay's steady frames: the count is
// always the rate times the time played (the frames that only count, after the reset and the
// scene's load, play none), and the frames of one step add the same number each.
TEST(ParticleShapeEmissionPlayer, TheRateAddsTheSameCountEveryFrameAndItsTotalsAreExact)
{
    constexpr int kRate = 120;
    const std::string source = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_GAMETEST_DATA) / "ParticleShapeScene.json");
    const std::regex lifetime(R"re("startLifetime":\s*\{\s*"scalar":\s*1\b)re");
    ASSERT_TRUE(std::regex_search(source, lifetime));
    const ParticleSystemDump sphere = PlaySceneDump(std::regex_replace(source, lifetime, R"("startLifetime": {"scalar": 100)"), 95, "Sphere");
    ASSERT_GT(sphere.size(), 80u);

    const float steadyStep = sphere.rbegin()->second.dt;
    int previous = -1;
    std::map<int, int> steadyFrames; // particles a steady frame added -> frames that added them
    for (const auto& [frame, dump] : sphere)
    {
        // Time is a float of the frame clock: its rounding, not the emission's, is what the margin allows.
        EXPECT_EQ(dump.count, static_cast<int>(std::floor(kRate * double(dump.time) + 1e-4))) << "frame " << frame << " at " << dump.time << " s";
        if (previous >= 0 && dump.dt == steadyStep)
            ++steadyFrames[dump.count - previous];
        previous = dump.count;
    }
    EXPECT_EQ(steadyFrames.size(), 1u) << "added per frame of " << steadyStep << " s: " << testing::PrintToString(steadyFrames);
}

// The same system prewarmed: one cycle has already run when the first frame shows it.
TEST(ParticleShapeEmissionPlayer, APrewarmedLoopingSystemShowsItsSteadyCountOnTheFirstFrame)
{
    const ParticleSystemDump warm = PlayDump("ParticlePrewarmScene.json", 40, "Warm");
    ASSERT_FALSE(warm.empty());
    for (const auto& [frame, dump] : warm)
        EXPECT_NEAR(dump.count, 120, 6) << "frame " << frame;
}

// The same system without a loop, half a second long, with one burst of 20 at its start: it emits
// the burst once (in the first frame that plays time), stops emitting at its end, and once the
// one-second particles are gone it stops and leaves the list (the dump runs before the slot-70
// pass, so the frame after shows it).
TEST(ParticleShapeEmissionPlayer, ANonLoopingBurstEmitsOnceAndTheEmptySystemStops)
{
    const ParticleSystemDump once = PlayDump("ParticleBurstScene.json", 80, "Once");
    ASSERT_GT(once.size(), 60u);
    int emptySince = 0;
    for (const auto& [frame, dump] : once)
    {
        if (dump.time == 0.0f)
        {
            EXPECT_EQ(dump.count, 0) << "frame " << frame << " plays no time";
            continue;
        }
        if (emptySince == 0 && dump.count == 0)
            emptySince = frame;
        if (emptySince == 0)
        {
            EXPECT_EQ(dump.count, 20) << "frame " << frame << ": the burst, and nothing after it";
            EXPECT_EQ(dump.state, kParticlePlayStatePlaying) << frame;
        }
        else if (frame > emptySince)
        {
            EXPECT_EQ(dump.count, 0) << frame;
            EXPECT_EQ(dump.state, kParticlePlayStateStopped) << frame;
            EXPECT_EQ(dump.listed, 0) << frame;
        }
    }
    ASSERT_GT(emptySince, 0) << "the particles died";
    EXPECT_LT(emptySince, once.rbegin()->first);
}
