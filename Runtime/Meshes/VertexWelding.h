#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The most vertices 16-bit indices can name.
constexpr size_t kMaxWeldVertexCount = 65536;

// Merges vertices whose positions are equal as floats (so 0 and -0 only when their buckets meet, NaN
// never) and rewrites the triangle indices to the kept vertices. remap gets one entry per input vertex:
// the index it now has. True when vertices were merged (positions shrink in place, indices are
// rewritten); false when none were, or when the input is refused, and then positions and indices are
// unchanged. An index at or above the vertex count, or more than kMaxWeldVertexCount vertices, is
// refused with an error before anything changes. One allocation under TempAlloc; any thread.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
