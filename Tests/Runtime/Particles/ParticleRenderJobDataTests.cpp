// What a geometry job takes from its camera: size limits that stay finite whatever the camera, and
// the tiles in the flags word.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Particles/ParticleRenderJobData.h"

TEST(ParticleRenderJobDataTests, SizeLimitsFollowTheCameraAndNeverComeOutNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        bool orthographic;
        float viewWidth, farPlane;
        float min, max;
    };
    const Case cases[] = {
        // Half the view width at depth 10 of a view 20 wide at its far plane 100: 0.5 * -20 / 100.
        {"perspective", false, 20.0f, 100.0f, 0.05f * -20.0f / 100.0f, 0.5f * -20.0f / 100.0f},
        {"orthographic", true, 8.0f, 100.0f, 0.05f * 8.0f, 0.5f * 8.0f},
        {"a far plane of 0: no limits", false, 20.0f, 0.0f, 0.0f, -1.0f},
        {"an infinite view: no limits", false, inf, 100.0f, 0.0f, -1.0f},
        {"an infinite orthographic view", true, inf, 100.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ParticleSizeLimitScales s = ComputeParticleSizeLimitScales(c.orthographic, c.viewWidth, c.farPlane, 0.05f, 0.5f);
        EXPECT_FLOAT_EQ(c.orthographic ? s.orthographicMin : s.perspectiveMin, c.min);
        EXPECT_FLOAT_EQ(c.orthographic ? s.orthographicMax : s.perspectiveMax, c.max);
        EXPECT_EQ(c.orthographic ? s.perspectiveMax : s.orthographicMax, 0.0f) << "the other camera kind's limits stay 0";
    }
    // A zero size over a zero far plane is 0/0: still no NaN.
    const ParticleSizeLimitScales zero = ComputeParticleSizeLimitScales(false, 20.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(std::isnan(zero.perspectiveMin) || std::isnan(zero.perspectiveMax));
}

TEST(ParticleRenderJobDataTests, TilesFillTheLowBitsAndKeepTheTopByte)
{
    uint32_t flags = 0xA5FFFFFFu;
    SetParticleRenderTiles(flags, 4, 3);
    EXPECT_EQ(flags, 0xA5000000u | 4u | (3u << 12));
    SetParticleRenderTiles(flags, 0x1005, 0x2002);
    EXPECT_EQ(flags, 0xA5000000u | 5u | (2u << 12)) << "only the low 12 bits of each count";
    SetParticleRenderTiles(flags, 0, -3);
    EXPECT_EQ(flags, 0xA5000000u | 1u | (1u << 12)) << "counts below 1 are one tile";
}
