#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The game test's particle scene played headless on the replay's virtual clock: one particle system
// with a fixed seed, filled by a test script at Start, updated by the manager in slots 60 and 70.
namespace
{
struct Dumped
{
    float x = 0, y = 0, z = 0, age = 0;
};

struct FrameDump
{
    float dt = 0;
    int count = -1;
    std::vector<Dumped> particles;
};

// Floats are logged in round-trip form, so scanning gives back the engine's values bit for bit.
std::map<int, FrameDump> ReadDump(const std::string& log)
{
    std::map<int, FrameDump> frames;
    for (size_t at = log.find("particles "); at != std::string::npos; at = log.find("particles ", at + 1))
    {
        int frame = 0;
        FrameDump dump;
        if (std::sscanf(log.c_str() + at, "particles %d: dt %f count %d", &frame, &dump.dt, &dump.count) == 3)
            frames[frame].dt = dump.dt, frames[frame].count = dump.count;
    }
    for (size_t at = log.find("particle "); at != std::string::npos; at = log.find("particle ", at + 1))
    {
        int frame = 0;
        Dumped p;
        if (std::sscanf(log.c_str() + at, "particle %d: %f %f %f age %f", &frame, &p.x, &p.y, &p.z, &p.age) == 5)
            frames[frame].particles.push_back(p);
    }
    return frames;
}

// The seeded particles as the test script wrote them, stepped as the update step does: the frame's
// delta into pending time, consumed in equal sub-steps no longer than the maximum particle step.
struct Expected
{
    float x, y, velocity, inverseLifetime, age;
};
} // namespace

TEST(ParticleScenePlayer, TheSystemIntegratesAndAgesItsParticlesFrameByFrame)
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
    ASSERT_NE(play.log.find("particles seeded 4 with seed 1234, playing True"), std::string::npos) << play.log;
    const std::map<int, FrameDump> frames = ReadDump(play.log);
    ASSERT_GT(frames.size(), 40u) << play.log;

    std::vector<Expected> expected;
    for (int n = 0; n < 4; ++n)
        expected.push_back({static_cast<float>(n), 0.0f, 1.0f + 0.5f * static_cast<float>(n), n == 0 ? 2.0f : 0.25f, 0.0f});
    float pending = 0.0f;
    bool sawDeath = false;
    for (const auto& [frame, dump] : frames)
    {
        ASSERT_GT(dump.dt, 0.0f) << frame;
        const float step = ParticleSystem::ComputeParticleTimeStep(false, dump.dt, TimeManager::kDefaultFixedTimestep,
                                                                   TimeManager::kDefaultMaximumParticleDeltaTime);
        pending += dump.dt;
        while (pending >= step)
        {
            for (Expected& p : expected)
            {
                p.age = std::min(p.age + step * 100.0f * p.inverseLifetime, 100.00001f);
                p.y += (p.velocity + 0.0f) * step;
            }
            expected.erase(std::remove_if(expected.begin(), expected.end(), [](const Expected& p) { return p.age > 100.0f; }),
                           expected.end());
            pending -= step;
        }
        ASSERT_EQ(dump.count, static_cast<int>(expected.size())) << "frame " << frame << "\n" << play.log;
        ASSERT_EQ(dump.particles.size(), expected.size()) << frame;
        sawDeath = sawDeath || expected.size() < 4;
        // Order changes when a particle dies; x names each particle.
        for (const Dumped& got : dump.particles)
        {
            const auto match = std::find_if(expected.begin(), expected.end(), [&](const Expected& p) { return p.x == got.x; });
            ASSERT_NE(match, expected.end()) << "frame " << frame << " x " << got.x;
            EXPECT_EQ(got.y, match->y) << "frame " << frame << " x " << got.x;
            EXPECT_EQ(got.z, 0.0f);
            EXPECT_EQ(got.age, match->age) << "frame " << frame << " x " << got.x;
        }
    }
    EXPECT_TRUE(sawDeath) << "the half-second particle dies within the run";
}
