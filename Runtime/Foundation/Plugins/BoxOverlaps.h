#pragma once

#include <cstddef>

struct AABB;

// Four query boxes as three groups of four floats each: centers[axis][lane] and extents[axis][lane]
// (half sizes). Whether any of the four overlaps any list box; touching counts. Stops at the first
// overlap; false when count is 0. NaN coordinates never overlap.
bool AnyBoxOverlaps(const float (&centers)[3][4], const float (&extents)[3][4], const AABB* boxes, size_t count);
