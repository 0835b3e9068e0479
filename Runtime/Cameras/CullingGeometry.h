#pragma once

// Geometry shared by culling, bounds, light and shadow fitting, particles, UI and physics: boxes,
// planes, spheres, frusta, rays and polygons as free functions on plain records. Spread over:
//   CullingGeometry.cpp   box transforms, distances, box and sphere overlap, rays and segments
//   CullingPlanes.cpp     plane tests, the optimised four-plane groups (SSE2 with the scalar path)
//   FrustumGeometry.cpp   frustum corners, polygon clipping, shadow-caster volumes, bounding spheres
// Nothing allocates except ClipFrustumByBoxAndExtrude, which appends to the caller's array. Any thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Ray.h"

struct Sphere
{
    Vector3f center;
    float radius;
};

// Four planes regrouped for one vector test: four normal x, four normal y, four normal z, four
// distances.
struct OptimizedPlaneGroup
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

// --- Box transforms (only the affine part of a matrix is used) ---
void TransformAABBAffine(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);
void TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// A world box into the space of a position and rotation.
void InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);

// --- Distances and containment ---
// Squared distance from the point to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// --- Box and sphere overlap ---
// Touching boxes do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// On overlap: the common box and true; out is left as it is otherwise.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectSphereAABB(const AABB& box, const Sphere& sphere);
// A box in local space, m its local-to-world matrix; flags: bit 0 uniform scale, bit 1 a general
// transform (scale or shear per axis), 0 a pure rotation and translation.
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& m, int transformFlags, const Sphere& sphere);

// --- Planes ---
// The six clip planes of a world-to-clip matrix (-w <= x, y, z <= w): left, right, bottom, top, near,
// far, normalised, normals pointing inwards.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
// False as soon as the box lies wholly outside one plane; true for count 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
// The same test for the planes whose bit is set in mask.
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t mask);
// The number of planes rounded up to a multiple of 4 (the last plane repeats); out holds that count / 4
// groups.
int GetOptimizedPlaneGroupCount(int count);
int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* out);
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount);
bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneGroup* planes, int paddedCount);
// The scalar path of the two tests above, kept callable so the vector path can be checked against it.
bool IntersectAABBOptimizedPlanesScalar(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount);
bool IntersectSphereOptimizedPlanesScalar(const Sphere& sphere, const OptimizedPlaneGroup* planes, int paddedCount);
// How far the point lies outside the nearest plane it is outside of; 0 inside all of them.
float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// --- Rays and segments ---
// t (written whenever the ray is not parallel) and whether it lies in front of the origin.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// The crossing point for 0 <= t <= 1 from a to b.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
// Edges and corners count as hits.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& p, const Vector3f& q, const Vector3f& r, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& p, const Vector3f& q, const Vector3f& r);

// --- Frusta, polygons and shadow fitting ---
// The clip-space cube corners (near face 0-3, far face 4-7, counter-clockwise from (-1, -1)) through m
// with the division by w; a corner with w near 0 gives (0, 0, 0). With the inverse of a world-to-clip
// matrix: the world-space frustum corners.
void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f corners[8]);
void SliceFrustumCorners(const Vector3f corners[8], Vector3f out[8], float nearFraction, float farFraction);
// Clips a polygon (fewer than 3 vertices give nothing) by the plane's inner side; crossing points
// are also appended to crossings at crossingCount (which the caller keeps). out needs room for
// count + 1 vertices. True when a vertex was emitted.
bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane, int& outCount, Vector3f* out,
                        int& crossingCount, Vector3f* crossings);
// Each polygon clipped by the plane and projected by m grows bounds (which the caller initialises);
// x and y end up within [-1, 1].
void CalculateClippedScreenBounds(const Vector3f* vertices, const int* polygonVertexCounts, int polygonCount,
                                  const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);
// The part of the frustum inside the box, each vertex followed by the point where its ray against the
// light leaves the box: the volume whose casters can shadow the visible part.
void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out);
// From corners 0, 3, 5 and 7 of a frustum slice.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius);
// Four coplanar (or coincident) points have no circumsphere: a sphere about the midpoint of the
// farthest pair that holds all four stands in, so the answer stays finite.
void CircumsphereOf4Points(const Vector3f points[4], Vector3f& center, float& radius);
// Apex and the four base corners of a spot light's pyramid; s = range / divisor is the base half-width.
void GetSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float divisor, Vector3f points[5]);
