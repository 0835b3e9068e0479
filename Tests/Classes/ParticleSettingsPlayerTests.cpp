#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Common/ParticleRandomReference.h"

namespace
{
// The line of the log that starts with `prefix`, without it; empty when there is none.
std::string LineAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t end = log.find('\n', at);
    return log.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
}
} // namespace

// A non-default particle system in a scene source (seed 2024 fixed, every module in the source,
// several on but only the Initial module acting) loads in the player with the source's values, and
// four particles emitted at Start take the draws of that seed.
TEST(ParticleSettingsPlayer, ASystemLoadsItsSourceValuesAndDrawsItsStartValuesFromItsSeed)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ParticleSettingsAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ParticleSettingsScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 5, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;

    EXPECT_EQ(LineAfter(play.log, "particle settings Sparks: "),
              "length 4 speed 1.5 looping True prewarm False seed 2024 auto False space 1 scaling 0 delay 0.25")
        << play.log;
    EXPECT_EQ(LineAfter(play.log, "particle initial Sparks: "),
              "lifetime 2.5 speed 0 size 0.75 rotation 0.5 direction 0.5 max 50 gravity 0 colour mode 2")
        << play.log;
    EXPECT_EQ(LineAfter(play.log, "particle modules Sparks: "),
              "shape False emission True size True colour True uv True noise True lights True trail True collision False")
        << play.log;
    EXPECT_EQ(LineAfter(play.log, "particle extras Sparks: "), "rate 0 uv tiles 4 noise octaves 3 trail ratio 0.5") << play.log;

    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ParticleRandomReference lane(2024u + kParticleLaneSeedStep * i);
        const uint32_t seed = lane.Next();
        lane.Next(); // lifetime (a constant)
        lane.Next(); // size
        lane.Next(); // rotation
        const float weight = lane.NextWeight();
        const bool flipped = !(ParticleRandomReference::FirstDraw(seed + 0xFF2BB1A4u) > 0.5f);
        char expected[160];
        std::snprintf(expected, sizeof(expected), "seed %u lifetime 2.5 size 0.75 rotation %s colour %d 0 %d %d", seed, flipped ? "-0.5" : "0.5",
                      ParticleRandomReference::Mix(255, 0, weight), ParticleRandomReference::Mix(0, 255, weight),
                      ParticleRandomReference::Mix(255, 128, weight));
        EXPECT_EQ(LineAfter(play.log, "particle start Sparks " + std::to_string(i) + ": "), expected) << play.log;
    }
}
