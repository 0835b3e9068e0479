// Frustum corners and slices, polygon clipping, the shadow-caster volume and bounding spheres.
#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/CullingGeometry.h"

namespace
{
// A homogeneous w this small gives no point.
constexpr float kMinimumW = 1e-7f;
// A ray direction component this small runs parallel to the slab.
constexpr float kParallelComponent = 1e-10f;
// The far end of a ray through the box before any slab narrows it.
constexpr float kRayFarEnd = 1e30f;

// Clip-space cube corners: near face 0-3 then far face 4-7, each counter-clockwise from (-1, -1).
const Vector3f kClipCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// The frustum's faces as corner indices: near, far, left, right, bottom, top.
const int kFrustumFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

// Working room of the shadow-caster volume: the six faces plus five caps, each growing by at most one
// vertex per clipping plane; a cap holds every crossing point of one pass.
constexpr int kMaxPolygons = 12;
constexpr int kMaxPolygonVertices = 48;
constexpr int kMaxCrossings = kMaxPolygons * kMaxPolygonVertices;

struct WorkPolygon
{
    int count;
    Vector3f vertices[kMaxPolygonVertices];
};

struct PolygonSet
{
    int count = 0;
    WorkPolygon polygons[kMaxPolygons];
};

bool ProjectPoint(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const Vector4f h = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(h.w) <= kMinimumW)
    {
        out = Vector3f::zero;
        return false;
    }
    out = Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
    return true;
}

float Component(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Narrows [tNear, tFar] of p + t d to the slab lo <= x <= hi of one axis; false when nothing is left.
bool ClipRayToSlab(float p, float d, float lo, float hi, float& tNear, float& tFar)
{
    if (std::fabs(d) <= kParallelComponent)
        return p >= lo && p <= hi;
    float t0 = (lo - p) / d, t1 = (hi - p) / d;
    if (t0 > t1)
        std::swap(t0, t1);
    tNear = std::max(tNear, t0);
    tFar = std::min(tFar, t1);
    return tNear <= tFar;
}

// The sphere about the midpoint of the farthest pair that holds all four points.
void EnclosingSphereOf4Points(const Vector3f points[4], Vector3f& center, float& radius)
{
    int a = 0, b = 1;
    float farthest = -1.0f;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = i + 1; j < 4; ++j)
        {
            const float d = SqrMagnitude(points[i] - points[j]);
            if (d > farthest)
            {
                farthest = d;
                a = i;
                b = j;
            }
        }
    }
    center = (points[a] + points[b]) * 0.5f;
    float radiusSquared = 0.0f;
    for (int i = 0; i < 4; ++i)
        radiusSquared = std::max(radiusSquared, SqrMagnitude(points[i] - center));
    radius = std::sqrt(radiusSquared);
}

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of four rows (r[k][0..3]) by expansion along the last column.
double Det4(const double r[4][4])
{
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        double minor[3][3];
        for (int row = 0, out = 0; row < 4; ++row)
        {
            if (row == k)
                continue;
            for (int c = 0; c < 3; ++c)
                minor[out][c] = r[row][c];
            ++out;
        }
        const double m = Det3(minor[0][0], minor[0][1], minor[0][2], minor[1][0], minor[1][1], minor[1][2], minor[2][0],
                              minor[2][1], minor[2][2]);
        // Cofactor sign of (k, 3).
        sum += ((k + 3) % 2 == 0 ? 1.0 : -1.0) * r[k][3] * m;
    }
    return sum;
}
} // namespace

void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f corners[8])
{
    for (int k = 0; k < 8; ++k)
        ProjectPoint(m, kClipCorners[k], corners[k]);
}

void SliceFrustumCorners(const Vector3f corners[8], Vector3f out[8], float nearFraction, float farFraction)
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f nearCorner = corners[i], farCorner = corners[i + 4];
        out[i] = Lerp(nearCorner, farCorner, nearFraction);
        out[i + 4] = Lerp(nearCorner, farCorner, farFraction);
    }
}

bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane, int& outCount, Vector3f* out,
                        int& crossingCount, Vector3f* crossings)
{
    outCount = 0;
    if (count < 3)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = vertices[i];
        const Vector3f& b = vertices[(i + 1) % count];
        const bool aOutside = plane.GetDistanceToPoint(a) < 0.0f;
        const bool bOutside = plane.GetDistanceToPoint(b) < 0.0f;
        if (aOutside && bOutside)
            continue;
        if (aOutside != bOutside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(a, b, plane, crossing))
            {
                out[outCount++] = crossing;
                crossings[crossingCount++] = crossing;
            }
        }
        if (!bOutside)
            out[outCount++] = b;
    }
    return outCount > 0;
}

void CalculateClippedScreenBounds(const Vector3f* vertices, const int* polygonVertexCounts, int polygonCount,
                                  const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxPolygonVertices + kMaxPolygonVertices / 2 + 1];
    Vector3f unusedCrossings[kMaxPolygonVertices];
    for (int p = 0; p < polygonCount; ++p)
    {
        const int count = polygonVertexCounts[p];
        // Polygons larger than the working room are bounded unclipped rather than overrun it.
        int clippedCount = 0, crossingCount = 0;
        if (count <= kMaxPolygonVertices)
            ClipPolygonByPlane(count, vertices, plane, clippedCount, clipped, crossingCount, unusedCrossings);
        const Vector3f* source = count <= kMaxPolygonVertices ? clipped : vertices;
        const int sourceCount = count <= kMaxPolygonVertices ? clippedCount : count;
        for (int i = 0; i < sourceCount; ++i)
        {
            Vector3f projected;
            ProjectPoint(m, source[i], projected);
            bounds.Encapsulate(projected);
        }
        vertices += count;
    }
    bounds.min.x = std::max(bounds.min.x, -1.0f);
    bounds.min.y = std::max(bounds.min.y, -1.0f);
    bounds.max.x = std::min(bounds.max.x, 1.0f);
    bounds.max.y = std::min(bounds.max.y, 1.0f);
}

// 1. The frustum's six faces as polygons.
// 2. Clipped by the box's six inward planes (y, x, z, min then max); after each of the first five, the
//    crossing points of that pass close the cut as one more polygon. Nothing left: nothing out.
// 3. Every remaining vertex, then where its ray against the light leaves the box (slabs z, y, x).
void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out)
{
    const Plane boxPlanes[6] = {Plane(Vector3f(0, 1, 0), -box.min.y), Plane(Vector3f(0, -1, 0), box.max.y),
                                Plane(Vector3f(1, 0, 0), -box.min.x), Plane(Vector3f(-1, 0, 0), box.max.x),
                                Plane(Vector3f(0, 0, 1), -box.min.z), Plane(Vector3f(0, 0, -1), box.max.z)};
    PolygonSet buffers[2];
    PolygonSet* current = &buffers[0];
    PolygonSet* next = &buffers[1];
    for (int f = 0; f < 6; ++f)
    {
        WorkPolygon& polygon = current->polygons[current->count++];
        polygon.count = 4;
        for (int k = 0; k < 4; ++k)
            polygon.vertices[k] = corners[kFrustumFaces[f][k]];
    }

    Vector3f crossings[kMaxCrossings];
    Vector3f clipped[kMaxPolygonVertices + kMaxPolygonVertices / 2 + 1];
    size_t emitted = 0;
    for (int p = 0; p < 6; ++p)
    {
        next->count = 0;
        int crossingCount = 0;
        for (int i = 0; i < current->count; ++i)
        {
            const WorkPolygon& polygon = current->polygons[i];
            int clippedCount = 0;
            // Each polygon adds at most 1.5 x its vertices to the crossings; stop before the room ends.
            if (crossingCount + polygon.count * 2 > kMaxCrossings ||
                !ClipPolygonByPlane(polygon.count, polygon.vertices, boxPlanes[p], clippedCount, clipped, crossingCount,
                                    crossings))
                continue;
            if (next->count == kMaxPolygons)
                continue;
            WorkPolygon& kept = next->polygons[next->count++];
            kept.count = std::min(clippedCount, kMaxPolygonVertices);
            std::copy(clipped, clipped + kept.count, kept.vertices);
            emitted += size_t(kept.count);
        }
        if (next->count == 0)
            return;
        if (p < 5 && crossingCount > 0 && next->count < kMaxPolygons)
        {
            WorkPolygon& cap = next->polygons[next->count++];
            cap.count = std::min(crossingCount, kMaxPolygonVertices);
            std::copy(crossings, crossings + cap.count, cap.vertices);
        }
        std::swap(current, next);
    }

    out.reserve(out.size() + 2 * emitted);
    const Vector3f towardCasters = -lightDirection;
    for (int i = 0; i < current->count; ++i)
    {
        const WorkPolygon& polygon = current->polygons[i];
        for (int k = 0; k < polygon.count; ++k)
        {
            const Vector3f& v = polygon.vertices[k];
            out.push_back(v);
            float tNear = 0.0f, tFar = kRayFarEnd;
            bool survives = true;
            for (int axis = 2; axis >= 0 && survives; --axis)
                survives = ClipRayToSlab(Component(v, axis), Component(towardCasters, axis), Component(box.min, axis),
                                         Component(box.max, axis), tNear, tFar);
            if (survives)
                out.push_back(v + towardCasters * tFar);
        }
    }
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];
    // The far diagonal, then the near edge, as a diameter; else the sphere through all four.
    Vector3f candidate = (c5 + c7) * 0.5f;
    float radiusSquared = SqrMagnitude(c5 - candidate);
    if (SqrMagnitude(c0 - candidate) <= radiusSquared && SqrMagnitude(c3 - candidate) <= radiusSquared)
    {
        center = candidate;
        radius = std::sqrt(radiusSquared);
        return;
    }
    candidate = (c0 + c3) * 0.5f;
    radiusSquared = SqrMagnitude(c0 - candidate);
    if (SqrMagnitude(c5 - candidate) <= radiusSquared && SqrMagnitude(c7 - candidate) <= radiusSquared)
    {
        center = candidate;
        radius = std::sqrt(radiusSquared);
        return;
    }
    const Vector3f points[4] = {c0, c3, c5, c7};
    CircumsphereOf4Points(points, center, radius);
}

// Centre from Cramer's rule on |p - c|^2 = r^2 for the four points, in double precision.
void CircumsphereOf4Points(const Vector3f points[4], Vector3f& center, float& radius)
{
    double rows[4][4];
    auto fill = [&](int column0, int column1, int column2, int column3) {
        for (int k = 0; k < 4; ++k)
        {
            const double x = points[k].x, y = points[k].y, z = points[k].z;
            const double values[5] = {x, y, z, x * x + y * y + z * z, 1.0};
            rows[k][0] = values[column0];
            rows[k][1] = values[column1];
            rows[k][2] = values[column2];
            rows[k][3] = values[column3];
        }
        return Det4(rows);
    };
    constexpr int X = 0, Y = 1, Z = 2, P = 3, One = 4;
    const double a = fill(X, Y, Z, One);
    const double dx = fill(P, Y, Z, One);
    const double dy = fill(X, P, Z, One);
    const double dz = fill(X, Y, P, One);
    const double k = fill(P, X, Y, Z);
    if (a != 0.0)
    {
        const double cx = dx * 0.5 / a, cy = dy * 0.5 / a, cz = dz * 0.5 / a;
        const double radiusSquared = cx * cx + cy * cy + cz * cz - k / a;
        const Vector3f c{float(cx), float(cy), float(cz)};
        const float r = float(std::sqrt(std::max(radiusSquared, 0.0)));
        if (IsFinite(c) && std::isfinite(r))
        {
            center = c;
            radius = r;
            return;
        }
    }
    // Coplanar points: a is 0 and the centre lies at infinity.
    EnclosingSphereOf4Points(points, center, radius);
}

void GetSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float divisor, Vector3f points[5])
{
    const float s = range / divisor;
    points[0] = lightToWorld.GetPosition();
    points[1] = lightToWorld.MultiplyPoint3(Vector3f(-s, -s, range));
    points[2] = lightToWorld.MultiplyPoint3(Vector3f(s, -s, range));
    points[3] = lightToWorld.MultiplyPoint3(Vector3f(s, s, range));
    points[4] = lightToWorld.MultiplyPoint3(Vector3f(-s, s, range));
}
