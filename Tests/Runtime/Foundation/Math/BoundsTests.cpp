/*
 * Checks the edge rules of the two bounds types: the box includes its maximum, the rectangle does
 * not.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"

TEST(AABB, CentreAndExtentAgreeWithMinAndMax)
{
    AABB box = AABB::FromMinMax(Vector3f(-1, 0, 2), Vector3f(3, 4, 2));
    // On x, (-1 + 3) / 2 = 1, and the extent is half the size, 4 / 2 = 2.
    EXPECT_EQ(box.m_Center, Vector3f(1, 2, 2));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 2, 0));
    EXPECT_TRUE(box.Contains(Vector3f(3, 0, 2))); // edges inclusive
    EXPECT_FALSE(box.Contains(Vector3f(3, 0, 2.01f)));

    // Lowers the minimum x and raises the maximum z; y = 1 already lies inside.
    box.Encapsulate(Vector3f(-5, 1, 6));
    EXPECT_EQ(box.GetMin(), Vector3f(-5, 0, 2));
    EXPECT_EQ(box.GetMax(), Vector3f(3, 4, 6));
    static_assert(sizeof(AABB) == 24);
}

TEST(Rectf, EdgesAndOverlap)
{
    const Rectf r(1, 2, 3, 4);
    EXPECT_EQ(r.GetXMax(), 4.0f);
    EXPECT_EQ(r.GetYMax(), 6.0f);
    EXPECT_TRUE(r.Contains(1, 2));
    EXPECT_FALSE(r.Contains(4, 3)); // maximum edge exclusive
    EXPECT_TRUE(r.Overlaps(Rectf(3.5f, 5.5f, 10, 10)));
    // This one starts at x = 4, exactly where r ends, and touching is no overlap.
    EXPECT_FALSE(r.Overlaps(Rectf(4, 2, 1, 1)));
    EXPECT_TRUE(Rectf(0, 0, 0, 5).IsEmpty());
    EXPECT_FALSE(r.IsEmpty());
}
