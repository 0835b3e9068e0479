#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
class TaggedDeclaration : public VertexDeclaration
{
public:
    explicit TaggedDeclaration(int tag) : m_Tag(tag) {}
    int m_Tag;
};

// Declarations are numbered in creation order; destruction is recorded by number.
class CountingCache : public VertexDeclarationCache
{
public:
    ~CountingCache() override { Clear(); }

    std::atomic<int> created{0};
    std::vector<int> destroyed;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        return new TaggedDeclaration(created.fetch_add(1));
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed.push_back(static_cast<TaggedDeclaration*>(declaration)->m_Tag);
        delete declaration;
    }
};

VertexChannelLayout Layout(uint8_t positionOffset, uint8_t normalDimension = 0)
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, positionOffset, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, normalDimension};
    return layout;
}

int AllocationCount(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}

TEST(VertexDeclarationCache, OneDeclarationPerLayoutSettledAfterMerge)
{
    const int nodesBefore = AllocationCount(MemoryLabel::VertexData);
    {
        CountingCache cache;
        VertexDeclaration* first = cache.GetVertexDeclaration(Layout(0));
        EXPECT_EQ(cache.GetVertexDeclaration(Layout(0)), first);
        EXPECT_NE(cache.GetVertexDeclaration(Layout(0, 3)), first);
        EXPECT_EQ(cache.created, 2);
        EXPECT_EQ(cache.GetPendingCount(), 2u);
        EXPECT_EQ(AllocationCount(MemoryLabel::VertexData), nodesBefore + 2) << "map nodes live under VertexData";

        cache.MergePendingDeclarations();
        EXPECT_EQ(cache.GetPendingCount(), 0u);
        EXPECT_EQ(cache.GetSettledCount(), 2u);
        EXPECT_EQ(cache.GetVertexDeclaration(Layout(0)), first) << "found in the settled map";
        EXPECT_EQ(cache.created, 2);
    }
    EXPECT_EQ(AllocationCount(MemoryLabel::VertexData), nodesBefore);
}

TEST(VertexDeclarationCache, ClearDestroysInLayoutOrderAndStartsAfresh)
{
    CountingCache cache;
    cache.Clear(); // empty: nothing
    EXPECT_TRUE(cache.destroyed.empty());

    cache.GetVertexDeclaration(Layout(8)); // 0
    cache.GetVertexDeclaration(Layout(4)); // 1
    cache.MergePendingDeclarations();
    cache.GetVertexDeclaration(Layout(6)); // 2, still pending
    cache.Clear();
    EXPECT_EQ(cache.destroyed, (std::vector<int>{1, 2, 0})) << "offsets 4, 6, 8";
    EXPECT_EQ(cache.GetSettledCount() + cache.GetPendingCount(), 0u);

    EXPECT_EQ(static_cast<TaggedDeclaration*>(cache.GetVertexDeclaration(Layout(8)))->m_Tag, 3) << "made anew after Clear";
}

TEST(VertexDeclarationCache, ConcurrentLookupsOfNewLayoutsCreateEachOnce)
{
    CountingCache cache;
    constexpr int kThreads = 8;
    constexpr int kLayouts = 64;
    std::vector<std::vector<VertexDeclaration*>> seen(kThreads, std::vector<VertexDeclaration*>(kLayouts));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < kLayouts; ++i)
                    seen[t][(i + t) % kLayouts] = cache.GetVertexDeclaration(Layout(static_cast<uint8_t>((i + t) % kLayouts)));
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cache.created, kLayouts);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}
} // namespace
