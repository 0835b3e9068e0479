/*
 * Checks that the set keeps one record per hash in ascending order, and that equality depends on
 * the keys alone, not on insertion order or instance IDs.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Realtime/SortedHashSet.h"

namespace
{
struct LightRecord
{
    Hash128 hash;
    int instanceID;
};

TEST(SortedHashSet, SortsByTheUnsignedHalvesDropsDuplicatesAndHashesTheKeysInOrder)
{
    // With signed halves, high would sort first and low's second half would count as -1, ahead of
    // lower's 2.
    const Hash128 high{{0x8000000000000000ull, 0}}, low{{1, 0xffffffffffffffffull}}, lower{{1, 2}};
    SortedHashSet<LightRecord> a, b;
    a.Insert({high, 1});
    a.Insert({low, 2});
    a.Insert({lower, 3});
    // A repeated key, so the size stays 3.
    a.Insert({low, 4});
    b.Insert({lower, 7});
    b.Insert({high, 8});
    b.Insert({low, 9});
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a[0].hash, lower);
    EXPECT_EQ(a[1].hash, low);
    EXPECT_EQ(a[2].hash, high);
    EXPECT_TRUE(a == b) << "the combined hash covers keys only, in sorted order";
    EXPECT_NE(a.GetCombinedHash(), Hash128{});
    EXPECT_TRUE(b.Erase(low));
    EXPECT_FALSE(b.Erase(low));
    EXPECT_FALSE(b.Contains(low));
    EXPECT_TRUE(b.Contains(high));
    EXPECT_FALSE(a == b);
    b.Insert({low, 5});
    EXPECT_TRUE(a == b);
    SortedHashSet<Hash128> empty;
    EXPECT_EQ(empty.GetCombinedHash(), Hash128{});
}
} // namespace
