/*
 * Tests a search that takes four query boxes at once and tells whether any of them overlaps any
 * box in a list. Each test parks all four query lanes far away and then moves one of them into
 * place, so the result depends on that lane alone. Together they cover touching faces, separation
 * on a single axis, NaN input and the bounds of the list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Plugins/BoxOverlaps.h"

namespace
{
// Stored by axis first and lane second, the layout AnyBoxOverlaps takes. Set(2, ...) writes the x,
// y and z of a center to centers[0][2], centers[1][2] and centers[2][2].
struct QueryBoxes
{
    float centers[3][4] = {};
    float extents[3][4] = {};

    void Set(int lane, Vector3f center, Vector3f extent)
    {
        const float c[3] = {center.x, center.y, center.z};
        const float e[3] = {extent.x, extent.y, extent.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            centers[axis][lane] = c[axis];
            extents[axis][lane] = e[axis];
        }
    }
};

// Four lanes far away from everything the tests put in the list.
QueryBoxes FarAway()
{
    // Every lane has to be filled: one left at zero would be a point at the origin, inside the box
    // that the tests place there, and would report an overlap by itself.
    QueryBoxes query;
    for (int lane = 0; lane < 4; ++lane)
        query.Set(lane, Vector3f(1000.0f + 10.0f * lane, 1000.0f, 1000.0f), Vector3f(1.0f, 1.0f, 1.0f));
    return query;
}
}

TEST(AnyBoxOverlaps, TouchingFacesOverlap)
{
    const AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    QueryBoxes query = FarAway();
    query.Set(2, Vector3f(3.0f, 0.5f, -0.5f), Vector3f(2.0f, 0.25f, 0.25f)); // x distance 3 = 1 + 2
    EXPECT_TRUE(AnyBoxOverlaps(query.centers, query.extents, &box, 1));

    // Now 1 + 1.999 = 2.999 falls short of the distance 3, which leaves a gap.
    query.Set(2, Vector3f(3.0f, 0.5f, -0.5f), Vector3f(1.999f, 0.25f, 0.25f));
    EXPECT_FALSE(AnyBoxOverlaps(query.centers, query.extents, &box, 1));
}

TEST(AnyBoxOverlaps, EveryAxisMustOverlap)
{
    const AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const struct
    {
        Vector3f center;
        bool overlaps;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 0.5f), true},
        {Vector3f(5.0f, 0.5f, 0.5f), false},
        {Vector3f(0.5f, -5.0f, 0.5f), false},
        {Vector3f(0.5f, 0.5f, 5.0f), false},
        {Vector3f(-2.0f, 2.0f, -2.0f), true}, // corners touch
        {Vector3f(NAN, 0.0f, 0.0f), false},
    };
    // Both half sizes are 1, so centers may be up to 2 apart on each axis. A distance of 5 on one
    // axis is enough to separate the boxes, and NaN must count as separated because comparisons
    // with it are false.
    for (const auto& c : cases)
    {
        QueryBoxes query = FarAway();
        query.Set(3, c.center, Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(AnyBoxOverlaps(query.centers, query.extents, &box, 1), c.overlaps)
            << c.center.x << "," << c.center.y << "," << c.center.z;
    }
}

TEST(AnyBoxOverlaps, SearchesTheWholeListAndNothingPastCount)
{
    const AABB boxes[3] = {
        AABB(Vector3f(-50.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)),
        AABB(Vector3f(50.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)),
        AABB(Vector3f(1000.0f, 1000.0f, 1000.0f), Vector3f(1.0f, 1.0f, 1.0f)), // overlaps lane 0
    };
    QueryBoxes query = FarAway();
    EXPECT_TRUE(AnyBoxOverlaps(query.centers, query.extents, boxes, 3));
    // The only overlapping box is at index 2, so a count of 2 must stop before it.
    EXPECT_FALSE(AnyBoxOverlaps(query.centers, query.extents, boxes, 2));
    EXPECT_FALSE(AnyBoxOverlaps(query.centers, query.extents, boxes, 0));
    // With a count of zero the list pointer may be null.
    EXPECT_FALSE(AnyBoxOverlaps(query.centers, query.extents, nullptr, 0));
}
