/*
 * Checks a cache that remembers a collision plane per grid cell and direction class, so nearby
 * particles heading the same way can share one lookup. The fixture packs an integer id into every
 * stored field and decodes it on lookup, which lets a test describe the expected entry with one
 * number, or -1 for a miss. The tests then probe which positions, directions and cell sizes lead
 * to the same entry, and what happens at the limits of the coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Particles/CollisionPlaneCache.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
const Vector3f kPlusX(1.0f, 0.0f, 0.0f);

class CollisionPlaneCacheTest : public ::testing::Test
{
protected:
    // Derives the whole entry from the id: 10 is stored as point (10, 11, 12) with the integers 10
    // and -10. Ids are positive, which keeps them apart from the -1 and -7 used in FoundId.
    void StorePlane(const Vector3f& position, const Vector3f& direction, int id, float cellSize = 1.0f)
    {
        const float f = static_cast<float>(id);
        ASSERT_TRUE(m_Cache.Store(position, direction, Vector3f(f, f + 1, f + 2), Vector3f(0, 1, 0), id, -id, cellSize));
    }

    // The id stored for (position, direction), or -1 when nothing is.
    int FoundId(const Vector3f& position, const Vector3f& direction, float cellSize = 1.0f) const
    {
        // Values that no stored point or normal has, so a write by a failed Find would show.
        Vector3f point(-7, -7, -7), normal(-7, -7, -7);
        int a = -7, b = -7;
        if (!m_Cache.Find(position, direction, point, normal, a, b, cellSize))
        {
            EXPECT_EQ(point, Vector3f(-7, -7, -7)); // outputs untouched on a miss
            EXPECT_EQ(a, -7);
            EXPECT_EQ(b, -7);
            return -1;
        }
        // Rebuilds the expected plane from the returned id, so an entry mixed from two stores
        // would fail here.
        const float f = static_cast<float>(a);
        EXPECT_EQ(point, Vector3f(f, f + 1, f + 2));
        EXPECT_EQ(normal, Vector3f(0, 1, 0));
        EXPECT_EQ(b, -a);
        return a;
    }

    CollisionPlaneCache m_Cache;
};
}

TEST(CollisionPlaneCacheDirection, DominantAxisAndSign)
{
    // The expected number is twice the dominant axis (x 0, y 1, z 2), plus 1 if that component
    // isn't positive. So (0, -3, 1) gives 2 * 1 + 1 = 3.
    struct Case
    {
        Vector3f direction;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1},      // dominant x, not positive
        {{2, 1, -1}, 0},
        {{-2, 1, 1}, 1},
        {{1, 1, 1}, 0},      // ties go to x
        {{0, 3, 3}, 2},      // then to y
        {{0, -3, 1}, 3},
        {{0.1f, 0, 5}, 4},
        {{0.1f, 0, -5}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionPlaneCache::DirectionClass(c.direction), c.expected)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;
}

TEST_F(CollisionPlaneCacheTest, PositionsInOneCellShareAnEntry)
{
    const float s = 2.0f;
    StorePlane(Vector3f(0.1f, 0.0f, 0.5f), kPlusX, 1, s);
    // With cells 2 wide, x = 0.1 and x = 1.9 both fall in cell 0, whereas 0.1 + 2 = 2.1 further
    // down is in cell 1. Along y a cell is 8 tall: 4 is still inside, 8 is not.
    EXPECT_EQ(FoundId(Vector3f(0.1f + 0.9f * s, 0.0f, 0.5f), kPlusX, s), 1);
    // y cells are four times taller: 2 x s apart along y is still the same cell...
    EXPECT_EQ(FoundId(Vector3f(0.1f, 2.0f * s, 0.5f), kPlusX, s), 1);
    // ...but not past the 4 x s band, nor the next cell along x or z.
    EXPECT_EQ(FoundId(Vector3f(0.1f, 4.0f * s, 0.5f), kPlusX, s), -1);
    EXPECT_EQ(FoundId(Vector3f(0.1f + s, 0.0f, 0.5f), kPlusX, s), -1);
    EXPECT_EQ(FoundId(Vector3f(0.1f, 0.0f, 0.5f + s), kPlusX, s), -1);
    // The same cell seen with a different cell size is a different cell.
    EXPECT_EQ(FoundId(Vector3f(0.1f + 0.9f * s, 0.0f, 0.5f), kPlusX, 1.0f), -1);
}

TEST_F(CollisionPlaneCacheTest, DirectionClassesAreSeparateEntries)
{
    const Vector3f position(3.5f, 1.0f, -2.5f);
    StorePlane(position, Vector3f(5, 1, 0), 10);
    StorePlane(position, Vector3f(0, 0, -1), 11);
    EXPECT_EQ(FoundId(position, Vector3f(1, 0, 0), 1.0f), 10);
    // Only the class matters, not the exact vector: (0, 0.2, -3) has z as dominant axis and is
    // negative, just like the stored (0, 0, -1).
    EXPECT_EQ(FoundId(position, Vector3f(0, 0.2f, -3), 1.0f), 11);
    EXPECT_EQ(FoundId(position, Vector3f(-1, 0, 0), 1.0f), -1);
    EXPECT_EQ(m_Cache.Size(), 2u);
}

TEST_F(CollisionPlaneCacheTest, NegativeCoordinatesGoToTheNextLowerCell)
{
    // Cells come from rounding down, so -0.1 and -0.9 both lie in cell -1, 0.1 in cell 0 and -1.1
    // in cell -2. Rounding towards zero would merge the cells on both sides of the origin.
    StorePlane(Vector3f(-0.1f, 0.0f, 0.0f), kPlusX, 5);
    EXPECT_EQ(FoundId(Vector3f(-0.9f, 0.0f, 0.0f), kPlusX), 5);
    EXPECT_EQ(FoundId(Vector3f(0.1f, 0.0f, 0.0f), kPlusX), -1);
    EXPECT_EQ(FoundId(Vector3f(-1.1f, 0.0f, 0.0f), kPlusX), -1);
}

TEST_F(CollisionPlaneCacheTest, StoringUnderAnExistingKeyOverwrites)
{
    StorePlane(Vector3f(4.2f, 4.2f, 4.2f), kPlusX, 1);
    // Both positions lie in cell 4 along x and z, and in cell 1 along y, where 4.2 / 4 and 4.8 / 4
    // round down to 1.
    StorePlane(Vector3f(4.8f, 4.8f, 4.8f), kPlusX, 2);
    EXPECT_EQ(m_Cache.Size(), 1u);
    EXPECT_EQ(FoundId(Vector3f(4.5f, 4.5f, 4.5f), kPlusX), 2);
}

// The cell at the origin moving along +x hashes to the table's deleted key; it must still be stored.
TEST_F(CollisionPlaneCacheTest, OriginCellMovingAlongPlusXIsStored)
{
    StorePlane(Vector3f(0.5f, 0.5f, 0.5f), kPlusX, 3);
    // The opposite direction in the same cell is stored as well, to show that the special handling
    // of the first key doesn't run into its neighbour.
    StorePlane(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), 4);
    EXPECT_EQ(FoundId(Vector3f(0.2f, 3.0f, 0.9f), kPlusX), 3);
    EXPECT_EQ(FoundId(Vector3f(0.2f, 3.0f, 0.9f), Vector3f(-1, 0, 0)), 4);
    // A second store must find the existing entry again and replace it; the size of 2 below
    // confirms that no duplicate was added.
    StorePlane(Vector3f(0.5f, 0.5f, 0.5f), kPlusX, 6);
    EXPECT_EQ(FoundId(Vector3f(0.5f, 0.5f, 0.5f), kPlusX), 6);
    EXPECT_EQ(m_Cache.Size(), 2u);
}

TEST_F(CollisionPlaneCacheTest, EntriesSurviveTheTableGrowing)
{
    const Vector3f directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int id = 0;
    // Makes 12 * 12 * 6 = 864 entries. The loop's z moves the y coordinate in steps of 4, the
    // height of one cell, so every combination has its own key.
    for (int x = -6; x < 6; ++x)
        for (int z = -6; z < 6; ++z)
            for (const Vector3f& direction : directions)
                StorePlane(Vector3f(x + 0.5f, 4.0f * z + 0.5f, 0.5f), direction, ++id);
    EXPECT_EQ(m_Cache.Size(), static_cast<size_t>(id));

    // Restarting the count and repeating the same loop order regenerates the id given to each key.
    id = 0;
    for (int x = -6; x < 6; ++x)
        for (int z = -6; z < 6; ++z)
            for (const Vector3f& direction : directions)
                ASSERT_EQ(FoundId(Vector3f(x + 0.5f, 4.0f * z + 0.5f, 0.5f), direction), ++id);
}

TEST_F(CollisionPlaneCacheTest, FarPositionsSaturateIntoTheOuterCells)
{
    // Dividing by 1e-30 takes these coordinates far beyond the range of a float. They are finite
    // and therefore accepted, and positions with matching signs end up in the same outermost cell.
    StorePlane(Vector3f(3e38f, -3e38f, 1e30f), kPlusX, 8, 1e-30f);
    EXPECT_EQ(FoundId(Vector3f(2e38f, -2e38f, 2e30f), kPlusX, 1e-30f), 8);
}

TEST_F(CollisionPlaneCacheTest, InvalidInputIsRejectedWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f position;
        float cellSize;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.0f}, {{0, 0, 0}, -1.0f}, {{0, 0, 0}, nan}, {{0, 0, 0}, inf}, {{nan, 0, 0}, 1.0f}, {{0, inf, 0}, 1.0f},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        EXPECT_FALSE(m_Cache.Store(c.position, kPlusX, Vector3f(1, 1, 1), Vector3f(0, 1, 0), 1, 1, c.cellSize));
        EXPECT_EQ(FoundId(c.position, kPlusX, c.cellSize), -1);
        // One message comes from Store and one from the Find inside FoundId. The capture is
        // created anew for each case, so counts don't add up.
        EXPECT_EQ(console.Count("CollisionPlaneCache: "), 2u);
    }
    EXPECT_EQ(m_Cache.Size(), 0u);
}
