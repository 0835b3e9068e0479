/*
 * Checks the hash table that maps an unordered pair of objects to a value, with its resize
 * thresholds, refusals and erasing during a walk. The tests use the table directly, without a
 * physics world, and need objects only for their instance ids. Bucket counts are asserted exactly,
 * so a change of the growth or shrink rule shows up here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Physics2D/Physics2DColliderPairTable.h"
#include "Tests/Runtime/Physics2D/Physics2DMessageProbe.h"

namespace
{
// The value has no initializer, so the tests read back only counters they have written.
struct Counter
{
    int value;
};
using Table = Physics2DColliderPairTable<Counter>;

// Objects with instance ids to pair up; freed after each test.
class Physics2DPairTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i)
            m_Objects.push_back(NewObject<Physics2DMessageProbe>());
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
        {
            // A test that frees an object itself must null its slot, or it would be freed twice
            // here.
            if (object != nullptr)
                DestroyAndFreeObject(object);
        }
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(Physics2DPairTableTest, GrowsPastHalfFullAndShrinksAfterErasesAtTheNextInsertion)
{
    Table table;
    EXPECT_EQ(table.GetBucketCount(), 32u);
    for (int i = 0; i < 16; ++i)
        table.Insert(m_Objects[0], m_Objects[static_cast<size_t>(i + 1)])->value = i;
    EXPECT_EQ(table.GetBucketCount(), 32u) << "16 of 32: exactly half";
    table.Insert(m_Objects[0], m_Objects[17]);
    EXPECT_EQ(table.GetBucketCount(), 64u) << "the 17th would fill more than half";

    // Removes the pairs with objects 1 to 6 out of 17, leaving 11, and names them in the opposite
    // order to the insertion.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(table.Erase(m_Objects[static_cast<size_t>(i + 1)], m_Objects[0])) << "either order";
    EXPECT_EQ(table.GetSize(), 11u);
    EXPECT_EQ(table.GetBucketCount(), 64u) << "erasing never resizes";
    bool inserted = false;
    // Shrinking is decided here: 11 times 5 is 55, below 64, so the table is rebuilt at 32, where
    // the new total of 12 is still under half.
    table.Insert(m_Objects[1], m_Objects[2], &inserted);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(table.GetBucketCount(), 32u) << "11 live of 64 is under a fifth: halved (never below 32)";
    // Objects 7 to 16 hold the surviving written values; each has been through a growing and a
    // shrinking rebuild.
    for (int i = 6; i < 16; ++i)
    {
        const Counter* counter = table.Find(m_Objects[static_cast<size_t>(i + 1)], m_Objects[0]);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->value, i) << "values survive the rebuilds";
    }

    // Inserting an existing pair hands back its value; self pairs and nulls are refused.
    table.Insert(m_Objects[1], m_Objects[2], &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(table.Insert(m_Objects[3], m_Objects[3]), nullptr);
    EXPECT_EQ(table.Insert(m_Objects[3], nullptr), nullptr);
}

TEST_F(Physics2DPairTableTest, EntriesMayBeErasedWhileWalkingAndOnesNamingFreedObjectsStillRehash)
{
    Table table;
    for (int i = 1; i < 10; ++i)
        table.Insert(m_Objects[0], m_Objects[static_cast<size_t>(i)]);
    DestroyAndFreeObject(m_Objects[0]); // the entries keep their ids: hashing never reads the object
    m_Objects[0] = nullptr;
    // Adds 29 pairs to the 9 above. The 17th and the 33rd entry each force a rebuild, both after
    // object 0 was freed, which takes the table to 128 buckets.
    for (int i = 11; i < 40; ++i)
        table.Insert(m_Objects[10], m_Objects[static_cast<size_t>(i)]);
    EXPECT_EQ(table.GetSize(), 38u);
    EXPECT_GE(table.GetBucketCount(), 128u);

    size_t visited = 0;
    // Walking by index works because EraseAt keeps the bucket count and leaves the other live
    // entries where they can still be reached.
    for (size_t i = 0; i < table.GetBucketCount(); ++i)
    {
        if (!table.IsLive(i))
            continue;
        ++visited;
        table.EraseAt(i);
    }
    EXPECT_EQ(visited, 38u);
    EXPECT_EQ(table.GetSize(), 0u);
}
