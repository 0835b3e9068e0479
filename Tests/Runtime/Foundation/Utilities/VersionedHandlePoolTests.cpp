#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "Runtime/Foundation/Utilities/VersionedHandlePool.h"
#include "Tests/Common/LogCapture.h"

TEST(VersionedHandlePool, HandsOutIndexAndBumpedVersion)
{
    VersionedHandlePool pool(MemoryLabel::GfxDevice);
    EXPECT_EQ(pool.GetEntryCount(), 1u);
    EXPECT_FALSE(pool.IsValid(0));

    const uint32_t first = pool.Allocate();
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_EQ(pool.Allocate(), 0x01000002u);
    EXPECT_EQ(pool.AllocateIndex(), 3u);

    pool.Free(first);
    EXPECT_FALSE(pool.IsValid(first));
    const uint32_t reused = pool.Allocate();
    EXPECT_EQ(reused, 0x02000001u);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(reused));
    EXPECT_FALSE(pool.IsValid(0x01000099u)); // beyond the entries
}

TEST(VersionedHandlePool, VersionWrapsAfter256Reuses)
{
    VersionedHandlePool pool(MemoryLabel::GfxDevice);
    const uint32_t original = pool.Allocate();
    pool.Free(original);
    for (int i = 0; i < 255; ++i)
        pool.Free(pool.Allocate());
    EXPECT_EQ(pool.Allocate(), original);
}

TEST(VersionedHandlePool, FreeingAStaleHandleChangesNothing)
{
    VersionedHandlePool pool(MemoryLabel::GfxDevice);
    const uint32_t first = pool.Allocate();
    const uint32_t second = pool.Allocate();
    pool.Free(first);

    LogCapture capture;
    pool.Free(first); // freed already
    const uint32_t reused = pool.Allocate();
    pool.Free(first); // its slot now holds a newer version
    pool.Free(0);
    pool.Free(0x00FFFFFFu); // the reserved entry's own value
    pool.Free(0x01000050u); // beyond the entries
    pool.FreeIndex(0);
    pool.FreeIndex(50);
    EXPECT_EQ(capture.CountContaining("not in use", kLogTypeError), 7u);

    // A double free would have put slot 1 on the free list twice and handed it out twice.
    EXPECT_TRUE(pool.IsValid(reused));
    EXPECT_TRUE(pool.IsValid(second));
    const uint32_t fresh = pool.Allocate();
    const uint32_t fresher = pool.Allocate();
    EXPECT_EQ(fresh, 0x01000003u);
    EXPECT_EQ(fresher, 0x01000004u);

    pool.FreeIndex(2);
    EXPECT_FALSE(pool.IsValid(second));
    pool.FreeIndex(2);
    EXPECT_EQ(capture.CountContaining("not in use", kLogTypeError), 8u);
    EXPECT_EQ(pool.Allocate(), 0x02000002u);
    EXPECT_EQ(pool.Allocate(), 0x01000005u);
}

TEST(VersionedHandlePool, FreeAllReleasesEverySlotInUse)
{
    VersionedHandlePool pool(MemoryLabel::GfxDevice);
    const uint32_t handles[] = {pool.Allocate(), pool.Allocate(), pool.Allocate()};
    pool.FreeAll();
    for (uint32_t handle : handles)
        EXPECT_FALSE(pool.IsValid(handle));

    // Freed in ascending order, so handed out again in descending order.
    EXPECT_EQ(pool.Allocate(), 0x02000003u);
    EXPECT_EQ(pool.Allocate(), 0x02000002u);
    EXPECT_EQ(pool.Allocate(), 0x02000001u);
    EXPECT_EQ(pool.Allocate(), 0x01000004u);
}

TEST(VersionedHandlePool, RefusesToHandOutMoreSlotsThanTheIndexCanName)
{
    VersionedHandlePool pool(MemoryLabel::GfxDevice);
    uint32_t last = 0;
    for (uint32_t i = 1; i < 0x00FFFFFFu; ++i)
        last = pool.Allocate();
    EXPECT_EQ(last, 0x01FFFFFEu);

    LogCapture capture;
    EXPECT_EQ(pool.Allocate(), 0u);
    EXPECT_EQ(capture.CountContaining("all handle slots are in use", kLogTypeError), 1u);

    // Slots freed near the top are handed out again; the reserved entry never is.
    pool.Free(last);
    EXPECT_EQ(pool.Allocate(), 0x02FFFFFEu);
    EXPECT_EQ(pool.Allocate(), 0u);
    EXPECT_FALSE(pool.IsValid(0));
}
