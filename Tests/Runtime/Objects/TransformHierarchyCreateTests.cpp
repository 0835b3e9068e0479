#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
// Each array's address relative to the header, in layout order.
std::vector<intptr_t> ArrayOffsets(const TransformHierarchy& h)
{
    const auto at = [&](const void* p) { return reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(&h); };
    return {at(h.localTRS),     at(h.parentIndices), at(h.deepChildCount), at(h.wantsMessageBits),
            at(h.transforms),   at(h.pendingMessageFlags), at(h.transformTypes), at(h.changeMasks),
            at(h.interestMasks), at(h.nextIndices), at(h.prevIndices), at(h.worldMatrices), at(h.worldMatrixStale)};
}

// Fills every array of the hierarchy with a byte of its own, so that an array reaching into another
// (or into another hierarchy's block) shows up when they are checked.
void Fill(TransformHierarchy& h, uint8_t seed)
{
    const uint32_t n = h.capacity;
    std::memset(h.localTRS, seed, n * sizeof(TransformTRS));
    std::memset(h.parentIndices, seed + 1, n * sizeof(int32_t));
    std::memset(h.transforms, seed + 2, n * sizeof(Transform*));
    std::memset(h.worldMatrices, seed + 3, n * sizeof(TransformWorldMatrix));
    std::memset(h.worldMatrixStale, seed + 4, n);
}

bool AllBytes(const void* data, size_t size, uint8_t value)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != value)
            return false;
    }
    return true;
}
} // namespace

using TransformHierarchyCreateTest = TransformTest;

// Hierarchies of one capacity made in a row reuse its layout; a change of capacity lays out anew.
// Every one must have the same layout as the first of its capacity (a batch's too), start with all
// entries free in index order, and own its arrays alone, whether it has a block of its own or is cut
// from a batch's.
TEST_F(TransformHierarchyCreateTest, RepeatedCapacitiesGiveTheSameFreshLayout)
{
    std::vector<std::vector<intptr_t>> firstLayout(41);
    for (const bool batched : {false, true})
    {
        SCOPED_TRACE(batched ? "batched" : "own blocks");
        std::optional<TransformHierarchyBatch> batch;
        if (batched)
            batch.emplace();
        const uint32_t capacities[] = {1, 1, 3, 3, 1, 40, 40, 1, 3};
        std::vector<TransformHierarchy*> made;
        for (uint32_t capacity : capacities)
        {
            TransformHierarchy* h = TransformHierarchy::Create(capacity);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->capacity, capacity);
            EXPECT_EQ(h->firstFree, 0);
            EXPECT_EQ(h->queueIndex, -1);
            const std::vector<intptr_t> offsets = ArrayOffsets(*h);
            if (firstLayout[capacity].empty())
                firstLayout[capacity] = offsets;
            EXPECT_EQ(offsets, firstLayout[capacity]) << capacity;
            for (size_t i = 1; i < offsets.size(); ++i)
                EXPECT_GT(offsets[i], offsets[i - 1]) << capacity << " member " << i;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(h->localTRS) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(h->worldMatrices) % 16, 0u);
            for (uint32_t i = 0; i < capacity; ++i)
            {
                EXPECT_EQ(h->nextIndices[i], i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1);
                EXPECT_EQ(h->prevIndices[i], static_cast<int32_t>(i) - 1);
                EXPECT_EQ(h->worldMatrixStale[i], 1u);
                EXPECT_FALSE(h->WantsMessage(static_cast<int32_t>(i)));
            }
            made.push_back(h);
        }
        for (size_t k = 0; k < made.size(); ++k)
            Fill(*made[k], static_cast<uint8_t>(10 * k));
        for (size_t k = 0; k < made.size(); ++k)
        {
            const TransformHierarchy& h = *made[k];
            const uint8_t seed = static_cast<uint8_t>(10 * k);
            EXPECT_TRUE(AllBytes(h.localTRS, h.capacity * sizeof(TransformTRS), seed)) << k;
            EXPECT_TRUE(AllBytes(h.parentIndices, h.capacity * sizeof(int32_t), seed + 1)) << k;
            EXPECT_TRUE(AllBytes(h.transforms, h.capacity * sizeof(Transform*), seed + 2)) << k;
            EXPECT_TRUE(AllBytes(h.worldMatrices, h.capacity * sizeof(TransformWorldMatrix), seed + 3)) << k;
            EXPECT_TRUE(AllBytes(h.worldMatrixStale, h.capacity, seed + 4)) << k;
        }
        for (TransformHierarchy* h : made)
        {
            EXPECT_EQ(h->sharedBlock != nullptr, batched && h->capacity == 1);
            TransformHierarchy::Destroy(h);
        }
    }
}

// A batch cuts lone hierarchies from blocks of kHierarchiesPerBlock; a block goes when its last
// hierarchy is destroyed and the batch has left it, in whatever order that happens.
TEST_F(TransformHierarchyCreateTest, ABatchSharesBlocksThatGoWithTheirLastHierarchy)
{
    BaseAllocator& allocator = *GetMemoryManager().GetAllocator(MemoryLabel::Default);
    const int before = allocator.GetAllocationCount();
    constexpr uint32_t kPerBlock = TransformHierarchyBatch::kHierarchiesPerBlock;
    std::vector<TransformHierarchy*> lone;
    TransformHierarchy* tree = nullptr;
    {
        TransformHierarchyBatch batch;
        EXPECT_EQ(TransformHierarchyBatch::GetCurrent(), &batch);
        for (uint32_t i = 0; i < kPerBlock + 2; ++i)
        {
            lone.push_back(TransformHierarchy::Create(1));
            ASSERT_NE(lone.back(), nullptr);
            if (i == 1)
                tree = TransformHierarchy::Create(3);
        }
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->sharedBlock, nullptr);
        EXPECT_EQ(lone[0]->sharedBlock, lone[kPerBlock - 1]->sharedBlock);
        EXPECT_NE(lone[kPerBlock]->sharedBlock, lone[0]->sharedBlock);
        EXPECT_EQ(lone[kPerBlock]->sharedBlock, lone[kPerBlock + 1]->sharedBlock);
        // Two shared blocks and the tree's own.
        EXPECT_EQ(allocator.GetAllocationCount(), before + 3);
        {
            TransformHierarchyBatch inner;
            EXPECT_EQ(TransformHierarchyBatch::GetCurrent(), &inner);
        }
        EXPECT_EQ(TransformHierarchyBatch::GetCurrent(), &batch);
        // The first block is full and left: it goes with its last hierarchy.
        for (uint32_t i = 0; i < kPerBlock; ++i)
            TransformHierarchy::Destroy(lone[i]);
        EXPECT_EQ(allocator.GetAllocationCount(), before + 2);
        // The second is still cut from: emptied, it stays until the batch closes.
        TransformHierarchy::Destroy(lone[kPerBlock]);
        EXPECT_EQ(allocator.GetAllocationCount(), before + 2);
    }
    EXPECT_EQ(TransformHierarchyBatch::GetCurrent(), nullptr);
    EXPECT_EQ(allocator.GetAllocationCount(), before + 2);
    // Outside a batch a lone hierarchy has a block of its own again; the survivor's block goes with it.
    TransformHierarchy* own = TransformHierarchy::Create(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->sharedBlock, nullptr);
    TransformHierarchy::Destroy(own);
    TransformHierarchy::Destroy(lone[kPerBlock + 1]);
    TransformHierarchy::Destroy(tree);
    EXPECT_EQ(allocator.GetAllocationCount(), before);
}
