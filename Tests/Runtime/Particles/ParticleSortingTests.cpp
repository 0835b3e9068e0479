// The drawing order of particles: the keys of the three orders, the unsigned key comparison, the
// introspective sort on its three paths (partitioning, heap fallback, insertion) and the padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleSorting.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using ParticleSortingTests = ParticleSystemTest;

std::vector<float> SortedKeys(std::vector<float> keys, int64_t budget)
{
    std::vector<ParticleSortEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i)
        entries.push_back({static_cast<uint32_t>(i), keys[i]});
    IntroSortByComparator(entries.data(), entries.data() + entries.size(), budget, &CompareSortKeysDescending);
    std::vector<float> out;
    for (const ParticleSortEntry& e : entries)
        out.push_back(e.key);
    return out;
}

// A camera at z = 10 looking down -z (the view matrix is a translation by -10).
Matrix4x4f ViewFromZ10()
{
    Matrix4x4f view = Matrix4x4f::identity;
    view.SetPosition(Vector3f(0, 0, -10));
    return view;
}
} // namespace

TEST(ParticleSortKeyTests, KeysSortByTheirUnsignedBits)
{
    const float behind = -1.1920929e-7f;
    EXPECT_EQ(SortedKeys({5.0f, 9.0f, 0.0f}, 3), (std::vector<float>{9.0f, 5.0f, 0.0f}));
    // Depth keys: the farthest first, whatever sits behind the camera last.
    EXPECT_EQ(SortedKeys({-2.0f, behind, -10.0f}, 3), (std::vector<float>{-10.0f, -2.0f, behind}));
}

TEST(ParticleSortKeyTests, EveryPathOfTheSortOrdersLikeTheReference)
{
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> depth(-50.0f, 0.0f);
    struct Case
    {
        int count;
        int64_t budget;
        bool fewKeys;
    };
    // Insertion only, partitioning, the heap fallback once the budget is spent, many equal keys.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {31, 31, false}, {32, 32, false}, {65, 65, false}, {1000, 1000, false},
                          {1000, 1, false}, {1000, 0, false}, {5000, 5000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " entries, budget " << c.budget);
        std::vector<float> keys;
        for (int i = 0; i < c.count; ++i)
            keys.push_back(c.fewKeys ? -float(i % 3) - 1.0f : depth(generator));
        std::vector<float> expected = keys;
        std::sort(expected.begin(), expected.end(), [](float a, float b) {
            const ParticleSortEntry ea{0, a}, eb{0, b};
            return CompareSortKeysDescending(&ea, &eb);
        });
        EXPECT_EQ(SortedKeys(keys, c.budget), expected);
    }
}

TEST_F(ParticleSortingTests, EachOrderKeysItsParticlesAndTheLastGroupIsPadded)
{
    ParticleSystem* system = MakeSystem();
    ParticleStorage& storage = system->GetStorage();
    // Six particles along z; the ages rise with the index, the last two past their lifetime.
    std::vector<TestParticle> particles;
    const float z[] = {0.0f, -5.0f, 20.0f, 5.0f, -1.0f, 9.0f};
    const float ages[] = {10.0f, 20.0f, 30.0f, 40.0f, 100.0f, 120.0f};
    for (int i = 0; i < 6; ++i)
        particles.push_back({Vector3f(0, 0, z[i]), Vector3f(0, 0, 0), 1.0f, ages[i]});
    AddTestParticles(storage, particles);
    const Matrix4x4f view = ViewFromZ10();
    Matrix4x4f inverse = Matrix4x4f::identity;
    inverse.SetPosition(Vector3f(0, 0, 10));

    struct Case
    {
        int order;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {
        // Depths -10, -15, behind, -5, -11, -1: particle 2 (at z = 20) is behind the camera.
        {kParticleSortFarthestFirst, {1, 4, 0, 3, 5, 2}},
        {kParticleSortYoungestOnTop, {5, 4, 3, 2, 1, 0}},
        // Keys 90, 80, 70, 60, 0, 0: the two dead ones last, in either order.
        {kParticleSortOldestOnTop, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "order " << c.order);
        ParticleRenderScratch scratch(MemoryLabel::Particles);
        SortParticlesForRendering(view, inverse, storage, c.order, scratch);
        ASSERT_EQ(scratch.sortOrder.size(), 8u);
        for (size_t k = 0; k < c.indices.size(); ++k)
            EXPECT_EQ(scratch.sortOrder[k].index, c.indices[k]) << "entry " << k;
        EXPECT_EQ(scratch.sortOrder[6].index, scratch.sortOrder[5].index);
        EXPECT_EQ(scratch.sortOrder[7].index, scratch.sortOrder[5].index);
        if (c.order == kParticleSortOldestOnTop)
        {
            EXPECT_EQ(scratch.sortOrder[5].key, 0.0f);
        }
    }
    ParticleRenderScratch unsorted(MemoryLabel::Particles);
    SortParticlesForRendering(view, inverse, storage, kParticleSortUnsorted, unsorted);
    EXPECT_TRUE(unsorted.sortOrder.empty());
}
