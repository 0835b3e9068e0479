// Box transforms, distances, box and sphere overlap, rays and segments.
#include "Runtime/Cameras/CullingGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/RotationConversions.h"

namespace
{
// Denominators at or below this mean a ray or segment runs parallel to the plane.
constexpr float kParallelEpsilon = 1e-6f;
// Determinants below this mean the ray runs in the triangle's plane.
constexpr float kTriangleEpsilon = 1e-6f;
// Axes whose largest normalised dot product stays at or below this count as orthogonal.
constexpr float kOrthogonalEpsilon = 1e-4f;
// A face normal at most this long is dropped.
constexpr float kNormalEpsilon = 1e-5f;

// Reads a component by index; 0 is x, 1 is y and anything else is z.
float Axis(const Vector3f& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// |m(i, 0) e.x| + |m(i, 1) e.y| + |m(i, 2) e.z| for each row i of a 3x3 part.
template <class Get>
Vector3f RotatedExtent(const Vector3f& e, Get get)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
    {
        // The absolute values pick, for this row, the corner that reaches furthest. A quarter turn
        // about z has the row (0,-1,0), so extents (1,2,3) give 2 along x.
        const float value = std::fabs(get(i, 0) * e.x) + std::fabs(get(i, 1) * e.y) + std::fabs(get(i, 2) * e.z);
        (i == 0 ? out.x : i == 1 ? out.y : out.z) = value;
    }
    return out;
}

// Starting from inverted infinities lets the first corner set both bounds.
void MinMaxOfCorners(const Vector3f corners[8], const Matrix4x4f& m, Vector3f& lo, Vector3f& hi)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    lo = Vector3f(inf, inf, inf);
    hi = Vector3f(-inf, -inf, -inf);
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f p = m.MultiplyPoint3(corners[k]);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
}
} // namespace

// Moves the centre as a point and the extents by the 3x3 part alone. The centre is computed before
// out is written, so out may be the same object as box.
void TransformAABBAffine(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = RotatedExtent(box.m_Extent, [&](int r, int c) { return m.Get(r, c); });
    out.m_Center = center;
}

// Transforms all eight corners and bounds them. For an affine matrix this matches
// TransformAABBAffine up to rounding, at the cost of more point transforms.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    Vector3f lo, hi;
    MinMaxOfCorners(corners, m, lo, hi);
    out = AABB::FromMinMax(lo, hi);
}

void TransformMinMaxAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    // Bits 0, 1 and 2 of k choose max over min for x, y and z: k = 5 is (max.x, min.y, max.z).
    for (int k = 0; k < 8; ++k)
        corners[k] = Vector3f((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z);
    Vector3f lo, hi;
    MinMaxOfCorners(corners, m, lo, hi);
    out.min = lo;
    out.max = hi;
}

// The rotation is about the origin, not the box's centre, so the centre is rotated too before
// position is added. Copying the centre first lets out be the same object as box.
void TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    const Vector3f c = box.m_Center;
    const Vector3f rotated(r.Get(0, 0) * c.x + r.Get(0, 1) * c.y + r.Get(0, 2) * c.z,
                           r.Get(1, 0) * c.x + r.Get(1, 1) * c.y + r.Get(1, 2) * c.z,
                           r.Get(2, 0) * c.x + r.Get(2, 1) * c.y + r.Get(2, 2) * c.z);
    out.m_Extent = RotatedExtent(box.m_Extent, [&](int row, int col) { return r.Get(row, col); });
    out.m_Center = rotated + position;
}

// Undoes p' = R p + position by subtracting first and rotating back after; the conjugate is the
// inverse for a unit quaternion. The result bounds the turned box, so a round trip can grow:
// extents of 1 turned 45 degrees about z and back become 2 in x and y.
void InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    const AABB shifted(box.m_Center - position, box.m_Extent);
    TransformAABBByRotation(shifted, Vector3f::zero, Conjugate(rotation), out);
}

// Adds up the squared overshoot per axis, which is 0 for an axis where the point lies within the
// box. A point at x = 5 against a centred box of extent 2 overshoots by 3 and gives 9.
float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    const Vector3f d = point - box.m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float di = Axis(d, i), ei = Axis(box.m_Extent, i);
        const float excess = di < -ei ? di + ei : di > ei ? di - ei : 0.0f;
        sum += excess * excess;
    }
    return sum;
}

// Shared faces count as contained, so a box contains itself.
bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z && innerMax.x <= outerMax.x &&
           innerMax.y <= outerMax.y && innerMax.z <= outerMax.z;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// Strict comparison: boxes that merely touch do not overlap. Centres 2 apart with extents of 1
// give 2 < 2, which is false.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(b.m_Center - a.m_Center), e = a.m_Extent + b.m_Extent;
    return d.x < e.x && d.y < e.y && d.z < e.z;
}

// Here touching counts, so the same two boxes, 2 apart with extents of 1, do overlap.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(b.m_Center - a.m_Center), e = a.m_Extent + b.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

// out is written only on a hit; after false it holds whatever it held before.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!a.Intersects(b))
        return false;
    out.min = Max(a.min, b.min);
    out.max = Min(a.max, b.max);
    return true;
}

// Strict, so a sphere that just touches the box misses, and so does one of radius 0 even inside
// it.
bool IntersectSphereAABB(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

// 1. General transform (flag bit 1): the sphere centre against the box's three face slabs, which are
//    the normalised axes when they are orthogonal and the inverse-transpose columns otherwise.
// 2. Otherwise (flag bit 0: uniform scale) the sphere goes into box space for the plain distance test.
bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& m, int transformFlags, const Sphere& sphere)
{
    constexpr int kGeneralTransformFlag = 2;
    const Vector3f& e = localBox.m_Extent;
    const float r = sphere.radius;
    if ((transformFlags & kGeneralTransformFlag) != 0)
    {
        // D = S - M c
        const Vector3f d = sphere.center - m.MultiplyPoint3(localBox.m_Center);
        // The box's centre belongs to the box, so having it inside the sphere settles the answer
        // without the slab work.
        if (SqrMagnitude(d) < r * r)
            return true;
        Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
        float lengths[3];
        for (int i = 0; i < 3; ++i)
        {
            lengths[i] = Magnitude(axes[i]);
            // A collapsed axis stays a zero vector instead of being divided by zero.
            if (lengths[i] > 0.0f)
                axes[i] = axes[i] * (1.0f / lengths[i]);
        }
        const float skew = std::max({std::fabs(Dot(axes[0], axes[1])), std::fabs(Dot(axes[1], axes[2])),
                                     std::fabs(Dot(axes[2], axes[0]))});
        const bool orthogonal = skew <= kOrthogonalEpsilon;
        Vector3f normals[3];
        float halfThickness[3];
        if (orthogonal)
        {
            for (int i = 0; i < 3; ++i)
            {
                normals[i] = axes[i];
                halfThickness[i] = Axis(e, i) * lengths[i];
            }
        }
        else
        {
            Matrix4x4f basis = Matrix4x4f::identity;
            // On a skewed box an edge direction is no longer its face's normal. The
            // inverse-transpose columns are perpendicular to the other two axes, which is what a
            // slab needs.
            basis.SetBasis(axes[0], axes[1], axes[2]);
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(basis, inverse);
            inverse.Transpose();
            for (int i = 0; i < 3; ++i)
            {
                const Vector3f column(inverse.Get(0, i), inverse.Get(1, i), inverse.Get(2, i));
                const float length = Magnitude(column);
                // A zero normal makes this slab's outside distance 0, so it cannot reject the
                // sphere.
                normals[i] = length > kNormalEpsilon ? column * (1.0f / length) : Vector3f::zero;
                const Vector3f scaledAxis = axes[i] * lengths[i];
                // Projects the half edge onto the normal, as shear makes the slab thinner than the
                // edge is long: a y axis of (1,1,0) with extent 1 and normal (0,1,0) gives 1, not
                // 1.414.
                halfThickness[i] = Axis(e, i) * Dot(scaledAxis, normals[i]);
            }
        }
        float outside[3];
        for (int i = 0; i < 3; ++i)
            outside[i] = std::max(0.0f, std::fabs(Dot(d, normals[i])) - std::fabs(halfThickness[i]));
        // Perpendicular overshoots combine by Pythagoras into the true distance to the box.
        if (orthogonal)
            return outside[0] * outside[0] + outside[1] * outside[1] + outside[2] * outside[2] < r * r;
        // Skewed overshoots cannot be summed that way. The largest is a lower bound on the
        // distance, so a real overlap is kept, while a sphere near an edge or corner may be
        // reported although it misses.
        return std::max({outside[0], outside[1], outside[2]}) < r;
    }
    const Vector3f x = m.GetAxisX();
    // Flags 0: a pure rotation; any other flag here is a uniform scale, undone by 1 / |X|.
    const float axisLength = Magnitude(x);
    const float s = transformFlags != 0 && axisLength > 0.0f ? 1.0f / axisLength : 1.0f;
    const Vector3f toCenter = sphere.center - m.GetPosition();
    // The dot products carry the axis length twice over the local value, hence s * s. At scale 2,
    // an offset of 4 along x gives 8, times 1/4 is 2; the radius is a length and takes s once.
    const Vector3f local = Vector3f(Dot(x, toCenter), Dot(m.GetAxisY(), toCenter), Dot(m.GetAxisZ(), toCenter)) * (s * s);
    const float scaledRadius = s * r;
    return CalculateSqrDistance(local, localBox) < scaledRadius * scaledRadius;
}

// The plane is the set of points where Dot(normal, p) + distance is 0, and t counts in lengths of
// ray.direction. A plane behind the origin, or through it, returns false but still writes t; a
// parallel ray leaves t alone.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (std::fabs(denominator) <= kParallelEpsilon)
        return false;
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denominator;
    return t > 0.0f;
}

// Both end points count as hits, and point is written only on success. ab is not normalised, so a
// very short segment can count as parallel too.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    const float denominator = Dot(plane.normal, ab);
    if (std::fabs(denominator) <= kParallelEpsilon)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + ab * t;
    return true;
}

// The Möller-Trumbore test: u and v are the hit's weights for q and r. Taking the absolute value
// of det accepts triangles from both sides, and dividing by the signed det keeps u and v right for
// either.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& p, const Vector3f& q, const Vector3f& r, float& t)
{
    const Vector3f e1 = q - p, e2 = r - p;
    const Vector3f pv = Cross(ray.direction, e2);
    const float det = Dot(e1, pv);
    if (std::fabs(det) < kTriangleEpsilon)
        return false;
    const Vector3f s = ray.origin - p;
    const float u = Dot(s, pv) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f qv = Cross(s, e1);
    const float v = Dot(ray.direction, qv) / det;
    // u + v above 1 leaves a negative weight for p, which puts the hit beyond the edge from q to
    // r.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float hit = Dot(e2, qv) / det;
    // Unlike IntersectRayPlane, a hit at distance 0 counts, and t stays untouched on a miss.
    if (hit < 0.0f)
        return false;
    t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& p, const Vector3f& q, const Vector3f& r)
{
    float t;
    return IntersectRayTriangle(ray, p, q, r, t);
}
