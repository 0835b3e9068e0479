// A geometry job's render-value copies: one block for all its arrays, filled in place with the same
// values as arrays that allocate on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

// The first scratch gets its block from Allocate; the second allocates its own arrays and serves
// as the reference for the values.
TEST(ParticleRenderValuesTests, OneAlignedBlockHoldsTheArraysInOrderAndTheyFillInPlace)
{
    ParticleStorage storage;
    std::vector<TestParticle> particles;
    // Ages run from 0 to 81 percent, so the particles are alive and spread over the gradient and
    // the sheet.
    for (int i = 0; i < 10; ++i)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 9.0f * static_cast<float>(i)});
    AddTestParticles(storage, particles);
    storage.AddSize3DChannels();
    ColorModule color;
    color.enabled = true;
    const GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    color.gradient.maxGradient.SetColorKeys(keys, 2);
    SizeModule size;
    size.enabled = true;
    UVModule uv;
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 2;
    ParticleRenderModules modules;
    modules.color = &color;
    modules.size = &size;
    modules.uv = &uv;

    ParticleRenderScratch block(MemoryLabel::TempJobAlloc);
    block.Allocate(storage.Count(), true, true, true);
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    // 12 slots each: colours, then x, y, z, frames, order, every array on a 16-byte boundary.
    const uintptr_t base = at(block.colors.data());
    // 10 particles round up to 12 slots of 4 bytes, 48 per array and already a multiple of 16, so
    // the arrays follow each other without gaps: x at 48, order at 5 * 48 = 240.
    EXPECT_EQ(base % 16, 0u);
    EXPECT_EQ(at(block.sizeX.data()), base + 48);
    EXPECT_EQ(at(block.sizeY.data()), base + 96);
    EXPECT_EQ(at(block.sizeZ.data()), base + 144);
    EXPECT_EQ(at(block.sheetFrames.data()), base + 192);
    EXPECT_EQ(at(block.sortOrder.data()), base + 240);
    // Allocate hands out room, not elements: these sizes stay 0 until the evaluation fills the
    // arrays.
    EXPECT_TRUE(block.colors.empty() && block.sheetFrames.empty() && block.sortOrder.empty());

    block.wantsSheetFrames = true;
    EvaluateParticleRenderValues(modules, storage, block);
    // An array that had outgrown its room would have moved to other memory, so the unchanged
    // address shows it was filled in place.
    EXPECT_EQ(at(block.colors.data()), base);
    EXPECT_EQ(at(block.sheetFrames.data()), base + 192);
    EXPECT_FALSE(block.colors.owns_data());

    ParticleRenderScratch own(MemoryLabel::TempJobAlloc);
    own.wantsSheetFrames = true;
    EvaluateParticleRenderValues(modules, storage, own);
    // Twelve, not ten: the padding slots are evaluated as well. A wrong size stops the test before
    // the loop reads past an array.
    ASSERT_EQ(block.colors.size(), 12u);
    ASSERT_EQ(own.colors.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(block.colors[i], own.colors[i]) << i;
        EXPECT_EQ(block.sizeZ[i], own.sizeZ[i]) << i;
        EXPECT_EQ(block.sheetFrames[i], own.sheetFrames[i]) << i;
    }

    // Left-out arrays take no room; a second block replaces the first.
    block.Allocate(3, false, false, false);
    EXPECT_EQ(block.sizeY.capacity(), 0u);
    EXPECT_EQ(block.sheetFrames.capacity(), 0u);
    EXPECT_EQ(block.sortOrder.capacity(), 0u);
    EXPECT_EQ(block.colors.capacity(), 4u);
    // 3 particles take 4 slots, 16 bytes, so x starts right behind the colours.
    EXPECT_EQ(at(block.sizeX.data()), at(block.colors.data()) + 16);
}
