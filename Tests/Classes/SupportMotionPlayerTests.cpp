#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's support-motion scene played headless on the replay's virtual 30 Hz clock: an object
// with the tween-on-start bob and a recorder of the shared noise motion.
namespace
{
struct Sample
{
    float bob = 0, x = 0, y = 0, z = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "motion ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        if (std::sscanf(log.c_str() + at, "motion %d: bob %f noise %f %f %f", &frame, &s.bob, &s.x, &s.y, &s.z) == 5)
            samples[frame] = s;
    }
    return samples;
}

constexpr float kBobStart = 1.0f;
constexpr float kBobOffset = 2.0f;
} // namespace

TEST(SupportMotionPlayer, TheBobMovesTwoAlongXAndTheNoiseMotionDriftsSmoothly)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "SupportMotionAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "SupportMotionScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 70, "type": "quit"}]})", 65);
    ASSERT_EQ(play.status, 0) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 50u) << play.log;

    // Out by 2 over the default second after the 0.1 s delay, then back: the furthest point is 2 away.
    float furthest = kBobStart;
    for (const auto& [frame, s] : samples)
    {
        EXPECT_GE(s.bob, kBobStart - 1e-4f) << frame;
        EXPECT_LE(s.bob, kBobStart + kBobOffset + 1e-4f) << frame;
        furthest = std::max(furthest, s.bob);
    }
    EXPECT_NEAR(furthest, kBobStart + kBobOffset, 0.01f) << play.log;
    EXPECT_LT(samples.rbegin()->second.bob, kBobStart + kBobOffset - 0.1f) << "on its way back";

    // The noise changes from frame to frame, by small steps, and stays finite and bounded.
    int changes = 0;
    for (auto it = std::next(samples.begin()); it != samples.end(); ++it)
    {
        const Sample& now = it->second;
        const Sample& before = std::prev(it)->second;
        for (float v : {now.x, now.y, now.z})
        {
            ASSERT_TRUE(std::isfinite(v)) << it->first;
            EXPECT_LT(std::fabs(v), 10.0f) << it->first;
        }
        EXPECT_LT(std::fabs(now.x - before.x) + std::fabs(now.y - before.y) + std::fabs(now.z - before.z), 0.5f) << it->first;
        changes += now.x != before.x ? 1 : 0;
    }
    EXPECT_GT(changes, 40) << play.log;
}
