/*
 * Tests four query boxes against a list by brute force, comparing centre distance with summed half
 * sizes axis by axis.
 */
#include "Runtime/Foundation/Plugins/BoxOverlaps.h"

#include <cmath>

#include "Runtime/Foundation/Math/AABB.h"

bool AnyBoxOverlaps(const float (&centers)[3][4], const float (&extents)[3][4], const AABB* boxes, size_t count)
{
    // A null list counts as empty, whatever count says.
    if (boxes == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const float boxCenter[3] = {boxes[i].m_Center.x, boxes[i].m_Center.y, boxes[i].m_Center.z};
        const float boxExtent[3] = {boxes[i].m_Extent.x, boxes[i].m_Extent.y, boxes[i].m_Extent.z};
        for (int lane = 0; lane < 4; ++lane)
        {
            // |c_lane - c| <= e_lane + e on every axis
            bool overlaps = true;
            // The condition drops a lane at its first separated axis. Centres 0 and 3 with half
            // sizes 1 and 2 give 3 <= 3, so touching boxes pass.
            for (int axis = 0; axis < 3 && overlaps; ++axis)
                overlaps = std::fabs(centers[axis][lane] - boxCenter[axis]) <= extents[axis][lane] + boxExtent[axis];
            if (overlaps)
                return true;
        }
    }
    return false;
}
