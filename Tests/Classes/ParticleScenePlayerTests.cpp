#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Classes/ParticleDumpLog.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The game test's particle scene played headless on the replay's virtual clock: particle systems with
// fixed seeds, filled by a test script at Start, updated by the manager in slots 60 and 70.
namespace
{
// Replays the update step on the seeded particles as the test script wrote them. Answers the frames by
// which every particle had died (none when one was left).
int CheckAgainstTheStep(const ParticleSystemDump& frames, float longLifetime, const std::string& log)
{
    std::vector<ReplayedParticle> expected;
    for (int n = 0; n < 4; ++n)
        expected.push_back({static_cast<float>(n), 0.0f, 0.0f, 0.0f, 1.0f + 0.5f * static_cast<float>(n), 0.0f,
                            1.0f / (n == 0 ? 0.5f : longLifetime), 0.0f});
    float pending = 0.0f;
    int emptySince = 0;
    for (const auto& [frame, dump] : frames)
    {
        EXPECT_GT(dump.dt, 0.0f) << frame;
        ReplayParticleFrame(expected, pending, dump.played);
        EXPECT_EQ(dump.count, static_cast<int>(expected.size())) << "frame " << frame << "\n" << log;
        if (dump.particles.size() != expected.size())
            return -1;
        if (expected.empty() && emptySince == 0)
            emptySince = frame;
        // Order changes when a particle dies; x names each particle.
        for (const DumpedParticle& got : dump.particles)
        {
            const auto match = std::find_if(expected.begin(), expected.end(), [&](const ReplayedParticle& p) { return p.x == got.x; });
            EXPECT_NE(match, expected.end()) << "frame " << frame << " x " << got.x;
            if (match == expected.end())
                continue;
            EXPECT_EQ(got.y, match->y) << "frame " << frame << " x " << got.x;
            EXPECT_EQ(got.z, 0.0f);
            EXPECT_EQ(got.age, match->age) << "frame " << frame << " x " << got.x;
        }
    }
    return emptySince;
}
} // namespace

TEST(ParticleScenePlayer, SystemsIntegrateAndAgeTheirParticlesAndLeaveOnceStoppedAndEmpty)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ParticleScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 60, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_NE(play.log.find("particles Sparks seeded 4 with seed 1234, playing True"), std::string::npos) << play.log;
    ASSERT_NE(play.log.find("particles Embers seeded 4 with seed 99, playing True"), std::string::npos) << play.log;
    const std::map<std::string, ParticleSystemDump> systems = ReadParticleDump(play.log);
    ASSERT_EQ(systems.count("Sparks"), 1u) << play.log;
    ASSERT_EQ(systems.count("Embers"), 1u) << play.log;
    const ParticleSystemDump& sparks = systems.at("Sparks");
    const ParticleSystemDump& embers = systems.at("Embers");
    ASSERT_GT(sparks.size(), 40u) << play.log;

    // A looping system with particles of four seconds: the short one dies, the rest play on, listed.
    EXPECT_EQ(CheckAgainstTheStep(sparks, 4.0f, play.log), 0);
    EXPECT_LT(sparks.rbegin()->second.count, 4) << "the half-second particle died";
    for (const auto& [frame, dump] : sparks)
    {
        EXPECT_EQ(dump.state, kParticlePlayStatePlaying) << frame;
        EXPECT_EQ(dump.listed, 1) << frame;
    }

    // A half-second cycle without a loop stops emitting; once its one-second particles are gone the
    // slot-70 pass stops it and takes it off the list (the dump runs in LateUpdate, before that pass,
    // so the frame after shows it). In the frame they die the system is stopped already when they
    // died in the frame's first step: the second step's stop finds it empty.
    const int emptySince = CheckAgainstTheStep(embers, 1.0f, play.log);
    ASSERT_GT(emptySince, 0) << play.log;
    for (const auto& [frame, dump] : embers)
    {
        const bool gone = frame > emptySince;
        if (frame != emptySince)
        {
            EXPECT_EQ(dump.state, gone ? kParticlePlayStateStopped : kParticlePlayStatePlaying) << frame;
        }
        EXPECT_EQ(dump.listed, gone ? 0 : 1) << frame;
    }
    EXPECT_LT(emptySince, embers.rbegin()->first) << "the run goes on past the end";
}
