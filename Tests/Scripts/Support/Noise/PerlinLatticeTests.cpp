/*
 * Checks the Perlin lattice from its tables up to its noise values. A second generator with the
 * same seed replays the constructor's draws, which fixes the order in which the gradients and the
 * shuffle consume random numbers. The noise tests then rely on general properties: zero at whole
 * points, a period of 256, bounded and gradual change, and equal results for equal seeds. The last
 * test feeds in values too large for an integer, infinities and NaN, and checks that the cell
 * indices stay within the mask.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Scripts/Support/Noise/PerlinLattice.h"

using Support::PerlinLattice;

namespace
{
constexpr int32_t kSeed = 20261228;
constexpr int32_t kRows = PerlinLattice::kTableRows;
constexpr int32_t kEntries = PerlinLattice::kEntries;

// Each call starts a new generator, so two lattices with the same seed have the same tables.
PerlinLattice* Seeded(int32_t seed = kSeed)
{
    return VortanNew<PerlinLattice>(VortanNew<System::Random>(seed));
}

// Next(512) gives 0 to 511, which maps to -1 up to 255/256: 0 becomes -1, 256 becomes 0. These
// fractions are exact in float, so the one-dimensional gradients can be compared for equality.
float Draw(System::Random* generator)
{
    return (static_cast<float>(generator->Next(512)) - 256.0f) / 256.0f;
}
} // namespace

TEST(PerlinLattice, TablesAreDrawnInOrderThenShuffledAndRepeated)
{
    PerlinLattice* lattice = Seeded();
    ASSERT_EQ(lattice->permutation->m_Length, static_cast<uint64_t>(kRows));
    ASSERT_EQ(lattice->gradients1->m_Length, static_cast<uint64_t>(kRows));
    ASSERT_EQ(lattice->gradients2->m_Length, static_cast<uint64_t>(kRows * 2));
    ASSERT_EQ(lattice->gradients3->m_Length, static_cast<uint64_t>(kRows * 3));

    // A generator of the same seed replays the draws: one value, two, three per entry, then the
    // 255 swaps of the shuffle.
    System::Random* replay = VortanNew<System::Random>(kSeed);
    auto& g1 = *lattice->gradients1;
    auto& g2 = *lattice->gradients2;
    auto& g3 = *lattice->gradients3;
    // The draws are interleaved, six per entry, not table by table; replaying one table after
    // another would fall out of step at the first entry.
    for (int32_t i = 0; i < kEntries; ++i)
    {
        ASSERT_EQ(g1[i], Draw(replay)) << i;
        EXPECT_GE(g1[i], -1.0f);
        EXPECT_LT(g1[i], 1.0f);
        // Declarators in one declaration are evaluated from left to right, so x is drawn before y.
        // As arguments of a single call their order would be unspecified.
        const float x2 = Draw(replay), y2 = Draw(replay);
        const float l2 = std::sqrt(x2 * x2 + y2 * y2);
        ASSERT_FLOAT_EQ(g2[2 * i], x2 / l2) << i;
        ASSERT_FLOAT_EQ(g2[2 * i + 1], y2 / l2) << i;
        const float x3 = Draw(replay), y3 = Draw(replay), z3 = Draw(replay);
        const float l3 = std::sqrt(x3 * x3 + y3 * y3 + z3 * z3);
        ASSERT_FLOAT_EQ(g3[3 * i], x3 / l3) << i;
        ASSERT_FLOAT_EQ(g3[3 * i + 1], y3 / l3) << i;
        ASSERT_FLOAT_EQ(g3[3 * i + 2], z3 / l3) << i;
    }
    int32_t expected[kEntries];
    for (int32_t i = 0; i < kEntries; ++i)
        expected[i] = i;
    // The partner is drawn from all kEntries positions, not just from those up to i. Narrowing the
    // range would give a different permutation for the same seed.
    for (int32_t i = kEntries - 1; i > 0; --i)
        std::swap(expected[i], expected[replay->Next(kEntries)]);
    auto& p = *lattice->permutation;
    std::set<int32_t> values;
    for (int32_t i = 0; i < kEntries; ++i)
    {
        EXPECT_EQ(p[i], expected[i]) << i;
        values.insert(p[i]);
    }
    // With 256 distinct values, the lowest 0 and the highest 255, the shuffle has lost and
    // repeated nothing.
    EXPECT_EQ(values.size(), static_cast<size_t>(kEntries));
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), kEntries - 1);

    // The repeat runs two rows past a full second copy, so an index up to 2 * 256 + 1 = 513 finds
    // the entry it would find after wrapping.
    for (int32_t i = 0; i < kEntries + 2; ++i)
    {
        EXPECT_EQ(p[kEntries + i], p[i]) << i;
        EXPECT_EQ(g1[kEntries + i], g1[i]) << i;
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(g2[2 * (kEntries + i) + c], g2[2 * i + c]) << i;
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(g3[3 * (kEntries + i) + c], g3[3 * i + c]) << i;
    }
}

TEST(PerlinLattice, NormalizingAZeroVectorKeepsItZero)
{
    // Dividing by the zero length would give NaN, which fails these comparisons, the one on the
    // sum included.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    PerlinLattice::NormalizeVector2(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    PerlinLattice::NormalizeVector3(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    float a = 3.0f, b = 4.0f;
    PerlinLattice::NormalizeVector2(a, b);
    EXPECT_FLOAT_EQ(a, 0.6f);
    EXPECT_FLOAT_EQ(b, 0.8f);
}

TEST(PerlinLattice, EveryDimensionIsZeroAtLatticePoints)
{
    PerlinLattice* lattice = Seeded();
    // The points include negative coordinates and both sides of the 256 period. At a whole point
    // the distance to the corner that counts is 0, and so is its gradient product.
    const float points[][3] = {{0, 0, 0}, {5, 7, -3}, {12, 1, 2}, {-4096, 255, 256}, {300, -17, 4000}};
    for (const auto& pt : points)
    {
        EXPECT_EQ(lattice->Noise1D(pt[0]), 0.0f) << pt[0];
        EXPECT_EQ(lattice->Noise2D(pt[0], pt[1]), 0.0f) << pt[0] << "," << pt[1];
        EXPECT_EQ(lattice->Noise3D(pt[0], pt[1], pt[2]), 0.0f) << pt[0] << "," << pt[1] << "," << pt[2];
    }
}

TEST(PerlinLattice, RepeatsEvery256UnitsAndIsSmoothBetweenPoints)
{
    PerlinLattice* lattice = Seeded();
    // The fractions are binary ones, so adding 256 is exact in float and the repeated values can
    // be required to be equal.
    const float points[][3] = {{0.5f, 0.25f, 0.75f}, {3.125f, -7.5f, 11.375f}, {-100.25f, 40.5f, 0.0625f},
                               {255.75f, 128.5f, -255.5f}};
    // Guards against noise that is zero everywhere, which would pass the comparisons in the loop.
    bool anyNonZero = false;
    for (const auto& pt : points)
    {
        const float n1 = lattice->Noise1D(pt[0]);
        const float n2 = lattice->Noise2D(pt[0], pt[1]);
        const float n3 = lattice->Noise3D(pt[0], pt[1], pt[2]);
        EXPECT_EQ(n1, lattice->Noise1D(pt[0] + 256.0f)) << pt[0];
        EXPECT_EQ(n2, lattice->Noise2D(pt[0] + 256.0f, pt[1] + 256.0f)) << pt[0];
        EXPECT_EQ(n3, lattice->Noise3D(pt[0] + 256.0f, pt[1] + 256.0f, pt[2] + 256.0f)) << pt[0];
        EXPECT_EQ(n2, lattice->Sample2D(pt[0], pt[1]));
        anyNonZero = anyNonZero || n1 != 0.0f || n2 != 0.0f || n3 != 0.0f;
    }
    EXPECT_TRUE(anyNonZero);

    // Gradient noise: bounded and continuous, also across cell borders.
    constexpr float kStep = 1.0f / 64.0f;
    constexpr float kMaxChange = 0.1f;
    float previous2 = lattice->Noise2D(-2.0f, 0.3f);
    float previous3 = lattice->Noise3D(-2.0f, 0.3f, 0.7f);
    // A step of 1/64 is exact in binary, so x lands precisely on the cell borders at the whole
    // numbers, where a jump would show. The limit of 0.1 per step allows a slope of 6.4.
    for (float x = -2.0f + kStep; x < 6.0f; x += kStep)
    {
        const float n2 = lattice->Noise2D(x, 0.3f);
        const float n3 = lattice->Noise3D(x, 0.3f, 0.7f);
        ASSERT_LE(std::fabs(n2), 1.5f) << x;
        ASSERT_LE(std::fabs(n3), 1.5f) << x;
        ASSERT_LE(std::fabs(n2 - previous2), kMaxChange) << x;
        ASSERT_LE(std::fabs(n3 - previous3), kMaxChange) << x;
        previous2 = n2;
        previous3 = n3;
    }
}

TEST(PerlinLattice, SeedsDecideTheTables)
{
    PerlinLattice* a = Seeded(1);
    PerlinLattice* b = Seeded(1);
    PerlinLattice* c = Seeded(2);
    EXPECT_EQ(a->Noise3D(0.5f, 0.25f, 0.75f), b->Noise3D(0.5f, 0.25f, 0.75f));
    bool differs = false;
    for (int32_t i = 0; i < kEntries && !differs; ++i)
        differs = (*a->permutation)[i] != (*c->permutation)[i];
    EXPECT_TRUE(differs);
    // The clock-seeded form builds whole tables too.
    PerlinLattice* clocked = VortanNew<PerlinLattice>();
    // A whole point gives 0 whatever the gradients are, so this holds for an unknown seed.
    EXPECT_EQ(clocked->Noise2D(3.0f, 4.0f), 0.0f);
    EXPECT_EQ(clocked->permutation->m_Length, static_cast<uint64_t>(kRows));
}

TEST(PerlinLattice, HugeInfiniteAndNaNInputsStayInsideTheTables)
{
    PerlinLattice* lattice = Seeded();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -4096.5 truncates toward zero after the offset: cell 0, remainder -0.5.
    EXPECT_TRUE(std::isfinite(lattice->Noise1D(-4096.5f)));
    EXPECT_TRUE(std::isfinite(lattice->Noise2D(-4096.5f, -4096.5f)));
    EXPECT_TRUE(std::isfinite(lattice->Noise3D(-4096.5f, -4096.5f, -4096.5f)));
    // Saturated cells: each result is some float (finite, infinite or NaN), read from inside the
    // tables; the sanitizer build checks the reads.
    const float inputs[] = {1e30f, -1e30f, kInf, -kInf, nan, 2147483647.0f, -2147483648.0f};
    for (float v : inputs)
    {
        // The volatile target keeps the compiler from dropping the calls, whose results are not
        // otherwise used.
        volatile float sink = lattice->Noise1D(v) + lattice->Noise2D(v, 0.5f) + lattice->Noise2D(0.5f, v) +
                              lattice->Noise3D(v, v, v) + lattice->Noise3D(0.25f, v, 0.75f);
        (void)sink;
    }
    // Holding the cell index in range does not hide the NaN: it still reaches the result through
    // the remainder.
    EXPECT_TRUE(std::isnan(lattice->Noise2D(nan, 0.5f)));
    EXPECT_TRUE(std::isnan(lattice->Noise3D(0.5f, 0.5f, nan)));
    // Starting at -1 makes the first check fail if LatticeSetup leaves an index unwritten.
    int32_t b0 = -1, b1 = -1;
    float r0 = 0.0f, r1 = 0.0f;
    for (float v : inputs)
    {
        PerlinLattice::LatticeSetup(v, b0, b1, r0, r1);
        EXPECT_GE(b0, 0) << v;
        EXPECT_LE(b0, PerlinLattice::kMask) << v;
        EXPECT_GE(b1, 0) << v;
        EXPECT_LE(b1, PerlinLattice::kMask) << v;
    }
    // The offset of 4096 leaves -0.5, which truncates to cell 0 with remainder -0.5, and the next
    // corner is at -0.5 - 1 = -1.5. Rounding down would give cell -1, masked to 255, with
    // remainder 0.5.
    PerlinLattice::LatticeSetup(-4096.5f, b0, b1, r0, r1);
    EXPECT_EQ(b0, 0);
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(r0, -0.5f);
    EXPECT_EQ(r1, -1.5f);
}
