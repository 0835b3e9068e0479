#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

class ImageView;

// Small routines that live with the image code and serve other subsystems.

// Rebuilds full normals from the two channels compressed normal maps keep (x in alpha, y in
// green), in place: each pixel (r, g, b, a) becomes (a, g, 255 x sqrt(1 - x^2 - y^2), 255). Only
// 4-byte-per-pixel views are rewritten.
void UnpackNormalMap(const ImageView& image);

// Weights of a, b and c (summing to 1) that place p in the plane of triangle (a, b, c), measured in
// the coordinate plane the triangle's normal faces most. Triangles without area give non-finite
// weights.
Vector3f TriangleBarycentricWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

// A new managed array of the element class (4-byte elements) holding a copy of the integers; null
// when the runtime cannot create it.
ScriptingArray* CreateScriptingIntArray(const dynamic_array<int32_t>& values, ScriptingClass* elementClass);
