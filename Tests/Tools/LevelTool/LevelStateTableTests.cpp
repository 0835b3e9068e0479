#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Tools/LevelTool/LevelStateTable.h"

namespace
{
constexpr size_t kKeyBytes = 11;
// Enough keys to grow the hashed index from its first size several times over.
constexpr uint32_t kKeyCount = 20000;

// Keys that differ in one byte only, at a position that changes with the number: a table that took
// a matching hash tag or a shared prefix for the same key would merge some of them.
std::vector<uint8_t> KeyOf(uint32_t n)
{
    std::vector<uint8_t> key(kKeyBytes, 0x5a);
    const size_t at = n % (kKeyBytes - sizeof n);
    std::memcpy(key.data() + at, &n, sizeof n);
    return key;
}

template <class Table>
void ExpectInsertionOrderIndices()
{
    Table table(kKeyBytes);
    bool inserted = false;
    for (uint32_t n = 0; n < kKeyCount; ++n)
    {
        ASSERT_EQ(table.Insert(KeyOf(n).data(), inserted), n);
        ASSERT_TRUE(inserted) << n;
    }
    // Met again (in another order), every key answers its first index and is not new.
    for (uint32_t n = kKeyCount; n-- > 0;)
    {
        ASSERT_EQ(table.Insert(KeyOf(n).data(), inserted), n);
        ASSERT_FALSE(inserted) << n;
        ASSERT_EQ(std::memcmp(table.Key(n), KeyOf(n).data(), kKeyBytes), 0) << n;
    }
    EXPECT_EQ(table.Size(), kKeyCount);
    EXPECT_GE(table.Bytes(), size_t(kKeyCount) * kKeyBytes);
}
} // namespace

TEST(LevelStateTable, HashedAndSortedSetsHandOutInsertionOrderIndicesAndFindEveryKeyAgain)
{
    ExpectInsertionOrderIndices<LevelStateTable>();
    ExpectInsertionOrderIndices<LevelSortedStateTable>();
}
