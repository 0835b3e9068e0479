#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// 16-bit triangle strips as triangle lists. A strip position whose three indices are not all
// different is a degenerate triangle (a strip joint) and is dropped; every other triangle keeps the
// winding of the first one, so odd positions swap their first two indices.

// Non-degenerate triangles of the strip; 0 for strips of fewer than three indices.
int CountStripTriangles(const uint16_t* strip, int count);

// Write the triangles, three indices each; out must hold 3 * CountStripTriangles(strip, count).
void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out);
void StripToTriangleList32(const uint16_t* strip, int count, int32_t* out);

// Appends the strip's triangles to indices, which keeps its own label (TempAlloc for the mesh and
// particle paths). Nothing is appended when the array cannot grow.
void AppendStripTriangles(const uint16_t* strip, int count, dynamic_array<int32_t>& indices);
