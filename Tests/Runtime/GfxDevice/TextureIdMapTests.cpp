/*
 * Tests the process-wide map from texture ids to native pointers, first through its own calls and
 * then through a device that registers textures. The fixture creates the map before each test and
 * destroys it afterwards, comparing allocation counts around both. The last test needs no map: it
 * checks the counters that hand out ids, also under four threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
int AllocationCount(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}

class TextureIdMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The map is global, so one left over from elsewhere would distort sizes and bucket
        // counts. A fatal failure here keeps the test body from running.
        ASSERT_EQ(GetTextureIdMap(), nullptr);
        // Counted before the map exists, so the comparison in TearDown covers the map object as
        // well as its table.
        m_RendererBefore = AllocationCount(MemoryLabel::Renderer);
        CreateTextureIdMap();
        ASSERT_NE(GetTextureIdMap(), nullptr);
    }
    void TearDown() override
    {
        DestroyTextureIdMap();
        EXPECT_EQ(GetTextureIdMap(), nullptr);
        EXPECT_EQ(AllocationCount(MemoryLabel::Renderer), m_RendererBefore);
    }

    TextureIdMap& Map() { return *GetTextureIdMap(); }
    int m_RendererBefore = 0;
};

// Only the addresses matter, as distinct pointers to store; the values are not read.
int g_Records[4];

TEST_F(TextureIdMapTest, LookupInsertAndErase)
{
    EXPECT_EQ(Map().Lookup(0), nullptr);
    EXPECT_EQ(Map().Lookup(kFirstTextureID), nullptr);
    EXPECT_TRUE(Map().Insert(12, &g_Records[0]));
    EXPECT_EQ(Map().LookupAs<int>(12), &g_Records[0]);
    EXPECT_TRUE(Map().Erase(12));
    EXPECT_EQ(Map().Size(), 0u);
    EXPECT_EQ(Map().Lookup(12), nullptr);
    EXPECT_FALSE(Map().Erase(12)) << "erasing an absent id removes nothing";
    EXPECT_FALSE(Map().Erase(99));
}

TEST_F(TextureIdMapTest, ReservedKeysNeverNameATexture)
{
    LogCapture log;
    // Each refused insert logs one message, hence the count of 2. Lookup and Erase take the same
    // keys without finding anything.
    EXPECT_FALSE(Map().Insert(TextureIdMap::kEmptyKey, &g_Records[0]));
    EXPECT_FALSE(Map().Insert(TextureIdMap::kDeletedKey, &g_Records[0]));
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(Map().Lookup(TextureIdMap::kEmptyKey), nullptr);
    EXPECT_FALSE(Map().Erase(TextureIdMap::kDeletedKey));
    EXPECT_EQ(Map().Size(), 0u);
}

TEST_F(TextureIdMapTest, DeviceRegistersNativeTexturesWithTheLatestPointer)
{
    RecordingGfxDevice device;
    device.RegisterNativeTexture(40, &g_Records[1], 2);
    // The second registration replaces the pointer under id 40 and adds no entry, so the size
    // stays 1.
    device.RegisterNativeTexture(40, &g_Records[2], 2);
    EXPECT_EQ(Map().Size(), 1u);
    EXPECT_EQ(Map().Lookup(40), &g_Records[2]);
    device.UnregisterNativeTexture(40);
    EXPECT_EQ(Map().Lookup(40), nullptr);
    device.UnregisterNativeTexture(40); // absent: nothing
    EXPECT_EQ(Map().Size(), 0u);
}

TEST_F(TextureIdMapTest, BucketsGrowPastHalfAndShrinkAfterErasures)
{
    EXPECT_EQ(Map().BucketCount(), 32u);
    for (TextureID id = kFirstTextureID; id < kFirstTextureID + 17; ++id)
        Map().Insert(id, &g_Records[id % 4]);
    // 17 entries are one more than half of 32 buckets, which doubles the table to 64.
    EXPECT_EQ(Map().BucketCount(), 64u);
    for (TextureID id = kFirstTextureID; id < kFirstTextureID + 17; ++id)
        EXPECT_EQ(Map().Lookup(id), &g_Records[id % 4]);

    for (TextureID id = kFirstTextureID; id < kFirstTextureID + 16; ++id)
        EXPECT_TRUE(Map().Erase(id));
    Map().Insert(500, &g_Records[0]); // the table shrinks when it next changes
    EXPECT_EQ(Map().BucketCount(), 32u);
    EXPECT_EQ(Map().Size(), 2u);
    // The one id that was not erased must survive the move into the smaller table.
    EXPECT_EQ(Map().Lookup(kFirstTextureID + 16), &g_Records[(kFirstTextureID + 16) % 4]);
}

TEST(TextureIds, FirstOfTheRunIs11AndIdsCountUpAcrossThreads)
{
    RecordingGfxDevice device;
    // No other test of this executable allocates texture or compute-buffer ids.
    EXPECT_EQ(device.CreateTextureID(), kFirstTextureID);
    EXPECT_EQ(device.CreateTextureID(), kFirstTextureID + 1);
    // Compute buffers count on their own from 1, unaffected by the two texture ids taken above.
    EXPECT_EQ(device.CreateComputeBufferID(), 1u);
    EXPECT_EQ(device.CreateComputeBufferID(), 2u);

    std::vector<TextureID> ids(4 * 1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills its own 1000 slots, so the vector needs no lock and only the id
            // counter is contended.
            for (int i = 0; i < 1000; ++i)
                ids[t * 1000 + i] = device.CreateTextureID();
        });
    for (std::thread& thread : threads)
        thread.join();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id was handed out twice";
    // 4000 different ids between first + 2 and first + 4001 leave no room for a gap.
    EXPECT_EQ(ids.front(), kFirstTextureID + 2);
    EXPECT_EQ(ids.back(), kFirstTextureID + 2 + 3999);
}
} // namespace
