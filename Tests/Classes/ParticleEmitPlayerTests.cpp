#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ScenePlayHarness.h"

// A script's ParticleSystem.Emit in the real player: a stopped world-space system at (0, 2, 0) asked
// for five particles in frame 10's Update; the manager ages and moves them from slot 60 on.
TEST(ParticleEmitPlayer, EmittedParticlesLiveTheirLifetimeAndTheSystemStopsAfterThem)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ParticleEmitScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 95, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_NE(play.log.find("particles Burst emits 5 at frame 10, playing False"), std::string::npos) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Burst"), 1u) << play.log;
    const ParticleSystemDump& burst = systems.at("Burst");
    ASSERT_GT(burst.size(), 80u) << play.log;

    // Born at the emitter with the start values of its source: lifetime 1 s, speed 1 along the emitter's z.
    std::vector<ReplayedParticle> expected;
    float pending = 0.0f;
    int emptySince = 0;
    for (const auto& [frame, dump] : burst)
    {
        if (frame < 10)
        {
            EXPECT_EQ(dump.count, 0) << frame;
            EXPECT_EQ(dump.state, kParticlePlayStateStopped) << frame;
            EXPECT_EQ(dump.listed, 0) << frame;
            continue;
        }
        if (frame == 10)
            expected.assign(5, ReplayedParticle{0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f});
        // The emit frame's own update steps them already.
        ReplayParticleFrame(expected, pending, dump.dt);
        ASSERT_EQ(dump.count, static_cast<int>(expected.size())) << "frame " << frame << "\n" << play.log;
        ASSERT_EQ(dump.particles.size(), expected.size()) << frame;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(dump.particles[i].x, 0.0f) << frame;
            EXPECT_EQ(dump.particles[i].y, 2.0f) << frame;
            EXPECT_EQ(dump.particles[i].z, expected[i].z) << frame;
            EXPECT_EQ(dump.particles[i].age, expected[i].age) << frame;
        }
        if (expected.empty() && emptySince == 0)
            emptySince = frame;
        // Playing with emission stopped while they live; the slot-70 pass after the last one died
        // stops the system and takes it off the list (the dump runs before that pass).
        const bool gone = emptySince != 0 && frame > emptySince;
        EXPECT_EQ(dump.state, gone ? kParticlePlayStateStopped : kParticlePlayStatePlaying) << frame;
        EXPECT_EQ(dump.listed, gone ? 0 : 1) << frame;
    }
    // The replay fixes the frame they die in; they did die within the run.
    EXPECT_GT(emptySince, 10) << play.log;
    EXPECT_LT(emptySince, burst.rbegin()->first) << "the run goes on past the end";
}
