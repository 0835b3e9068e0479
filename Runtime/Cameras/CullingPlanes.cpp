// Box and sphere tests against sets of planes, one plane at a time or four at a time.
#include <cmath>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/Simd/Float4.h"

namespace
{
constexpr int kPlanesPerGroup = 4;

// distance(c) + |n|·e < 0 for one of the planes: the box lies outside it. The smallest value of each
// pair of groups is tested once, so a frustum's eight lanes cost one branch.
template <class F>
bool AABBInsideGroups(const AABB& box, const OptimizedPlaneGroup* groups, int paddedCount)
{
    using V = typename F::V;
    const V cx = F::Splat(box.m_Center.x), cy = F::Splat(box.m_Center.y), cz = F::Splat(box.m_Center.z);
    const V ex = F::Splat(box.m_Extent.x), ey = F::Splat(box.m_Extent.y), ez = F::Splat(box.m_Extent.z);
    auto groupDistance = [&](const OptimizedPlaneGroup& group) {
        const V nx = F::Load(group.nx), ny = F::Load(group.ny), nz = F::Load(group.nz);
        const V distance = F::MulAdd(nx, cx, F::MulAdd(ny, cy, F::MulAdd(nz, cz, F::Load(group.d))));
        // The reach is how far the box extends along each normal, so the sum belongs to the corner
        // farthest on the inner side. With normal (1, 0, 0), distance 0 and centre x -3, an extent
        // of 2 gives -1 (outside) and 4 gives 1 (kept). Both terms scale with the normal, so its
        // length does not change the sign.
        const V reach = F::MulAdd(F::Abs(nx), ex, F::MulAdd(F::Abs(ny), ey, F::Mul(F::Abs(nz), ez)));
        return F::Add(distance, reach);
    };
    // The division drops a remainder, so the padded count is required: 6 instead of 8 would leave
    // planes 4 and 5 untested.
    const int groupCount = paddedCount / kPlanesPerGroup;
    int g = 0;
    for (; g + 1 < groupCount; g += 2)
    {
        if (F::AnyNegative(F::Min(groupDistance(groups[g]), groupDistance(groups[g + 1]))))
            return false;
    }
    // An odd group count leaves one group for this line; otherwise g equals groupCount and nothing
    // past the array is read.
    return g == groupCount || !F::AnyNegative(groupDistance(groups[g]));
}

// distance(c) + r < 0 for one of the four planes: the sphere lies outside it.
template <class F>
bool SphereInsideGroups(const Sphere& sphere, const OptimizedPlaneGroup* groups, int paddedCount)
{
    using V = typename F::V;
    const V cx = F::Splat(sphere.center.x), cy = F::Splat(sphere.center.y), cz = F::Splat(sphere.center.z);
    // The radius is not scaled by the normal, so the planes need unit normals here. A normal of
    // length 2 would turn distance -3 into -6 and reject a sphere of radius 4 that does reach
    // inside.
    const V radius = F::Splat(sphere.radius);
    for (int g = 0; g < paddedCount / kPlanesPerGroup; ++g)
    {
        const OptimizedPlaneGroup& group = groups[g];
        const V distance = F::MulAdd(F::Load(group.nx), cx,
                                     F::MulAdd(F::Load(group.ny), cy, F::MulAdd(F::Load(group.nz), cz, F::Load(group.d))));
        if (F::AnyNegative(F::Add(distance, radius)))
            return false;
    }
    return true;
}

bool AABBOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    // A box that just touches the plane from outside sums to 0 and is kept.
    return Dot(n, box.m_Center) + plane.distance + reach < 0.0f;
}
} // namespace

// True does not prove an overlap: near a frustum edge a box can reach inside each plane separately
// without sharing a point with the volume.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (AABBOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops after the highest set bit, so planes beyond it are never read: mask 0x25 tests planes
    // 0, 2 and 5. A mask of 0 gives true.
    for (uint32_t i = 0; i < 32 && (uint64_t(1) << i) <= mask; ++i)
    {
        if ((mask & (1u << i)) != 0 && AABBOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

int GetOptimizedPlaneGroupCount(int count)
{
    return count <= 0 ? 0 : (count + kPlanesPerGroup - 1) / kPlanesPerGroup;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* out)
{
    const int groups = GetOptimizedPlaneGroupCount(count);
    // Six planes make two groups, with plane 5 repeated in lanes 2 and 3 of the second. For a
    // count of 0 or less the loop does not run, so planes[count - 1] is not read.
    for (int i = 0; i < groups * kPlanesPerGroup; ++i)
    {
        // The last plane fills the padding: testing it again changes no answer.
        const Plane& plane = planes[i < count ? i : count - 1];
        OptimizedPlaneGroup& group = out[i / kPlanesPerGroup];
        const int lane = i % kPlanesPerGroup;
        group.nx[lane] = plane.normal.x;
        group.ny[lane] = plane.normal.y;
        group.nz[lane] = plane.normal.z;
        group.d[lane] = plane.distance;
    }
    return groups * kPlanesPerGroup;
}

bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount)
{
    return AABBInsideGroups<Float4Native>(box, planes, paddedCount);
}

bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneGroup* planes, int paddedCount)
{
    return SphereInsideGroups<Float4Native>(sphere, planes, paddedCount);
}

bool IntersectAABBOptimizedPlanesScalar(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount)
{
    return AABBInsideGroups<Float4Scalar>(box, planes, paddedCount);
}

bool IntersectSphereOptimizedPlanesScalar(const Sphere& sphere, const OptimizedPlaneGroup* planes, int paddedCount)
{
    return SphereInsideGroups<Float4Scalar>(sphere, planes, paddedCount);
}

float PointDistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        // Distances outside are negative, so the greatest is the nearest: -5, -2 and 3 give 2. The
        // flag lets the first one in, since no negative distance exceeds the initial 0.
        if (distance < 0.0f && (!outside || distance > nearest))
        {
            nearest = distance;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6])
{
    // Row 3 plus or minus rows 0, 1, 2.
    const Vector4f w = worldToClip.GetRow(3);
    for (int i = 0; i < 6; ++i)
    {
        // Rows go in pairs, plus before minus: i = 0 gives w + x >= 0 (left), i = 5 gives w - z >=
        // 0 (far).
        const Vector4f axis = worldToClip.GetRow(i / 2);
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        planes[i] = Plane(Vector3f(w.x + sign * axis.x, w.y + sign * axis.y, w.z + sign * axis.z), w.w + sign * axis.w);
        // Sphere tests and point distances depend on this, as they compare plane distances with
        // world lengths.
        planes[i].NormalizeRobust();
    }
}
