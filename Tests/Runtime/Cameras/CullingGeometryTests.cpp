/*
 * Checks the culling geometry with boxes, planes, rays, polygons and frustums small enough to work
 * out by hand, and with 2000 pseudo-random boxes on which the grouped plane tests must match a
 * plain loop. Boxes are given as a centre and half-size or as min and max corners, and a plane's
 * inside is where dot(normal, p) + d is not negative. Many expected values sit on or just beside a
 * boundary, so they also fix whether touching counts. The tests share a constant box and two small
 * helpers but no changing state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Cameras/CullingGeometry.h"

namespace
{
// Centre and half-size, so the box spans -1 to 1 on each axis.
const AABB kUnitBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));

// The tolerance is absolute and applies per component. The checks are EXPECT, so one wrong
// component does not hide the other two.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The six planes of the axis box min..max, facing inward.
void BoxPlanes(const Vector3f& lo, const Vector3f& hi, Plane planes[6])
{
    // The low side needs d = -lo: for lo.x = -10 the plane is x + 10, which is 0 at x = -10 and
    // grows inward. The high side flips the normal and takes d = hi. The order matters, because
    // tests below pick planes by index: 1 is the high x side and 5 the high z side.
    planes[0] = Plane(Vector3f(1, 0, 0), -lo.x);
    planes[1] = Plane(Vector3f(-1, 0, 0), hi.x);
    planes[2] = Plane(Vector3f(0, 1, 0), -lo.y);
    planes[3] = Plane(Vector3f(0, -1, 0), hi.y);
    planes[4] = Plane(Vector3f(0, 0, 1), -lo.z);
    planes[5] = Plane(Vector3f(0, 0, -1), hi.z);
}
} // namespace

TEST(CullingGeometry, BoxTransformsAgree)
{
    const AABB box(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 1.0f, 2.0f));
    // The squares of these components add up to 1.02, so the quaternion is normalised first. It is
    // used both directly and to build the matrix, and the two must describe the same pure
    // rotation.
    Quaternionf rotation = NormalizeSafe(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    Matrix4x4f m;
    m.SetRotationTranslation(Vector3f(-4.0f, 5.0f, 6.0f), rotation);

    AABB affine, byCorners, byRotation;
    TransformAABBAffine(box, m, affine);
    TransformAABBByCorners(box, m, byCorners);
    TransformAABBByRotation(box, Vector3f(-4.0f, 5.0f, 6.0f), rotation, byRotation);
    ExpectVectorNear(affine.m_Center, byCorners.m_Center);
    ExpectVectorNear(affine.m_Extent, byCorners.m_Extent);
    ExpectVectorNear(byRotation.m_Center, affine.m_Center);
    ExpectVectorNear(byRotation.m_Extent, affine.m_Extent);

    MinMaxAABB minMax{box.GetMin(), box.GetMax()}, transformed;
    TransformMinMaxAABBByCorners(minMax, m, transformed);
    ExpectVectorNear(transformed.min, byCorners.GetMin());
    ExpectVectorNear(transformed.max, byCorners.GetMax());

    // Into the rotation's space and back gives a box that holds the original.
    AABB local;
    InverseTransformAABBByRotation(byRotation, Vector3f(-4.0f, 5.0f, 6.0f), rotation, local);
    ExpectVectorNear(local.m_Center, box.m_Center);
    // Refitting an axis-aligned box after a turn can enlarge it, and here that happens twice, so
    // the extent is checked for containment and not for equality. The 1e-4 margin absorbs
    // rounding.
    EXPECT_TRUE(IsContainedInAABB(box, AABB(local.m_Center, local.m_Extent + Vector3f(1e-4f, 1e-4f, 1e-4f))));

    Vector3f corners[8];
    // The box spans 0.5 to 1.5, 1 to 3 and 1 to 5. The corners checked fit an index whose bit 0
    // picks high x, bit 1 high y and bit 2 high z: 5 is binary 101.
    box.GetCorners(corners);
    ExpectVectorNear(corners[0], box.GetMin());
    ExpectVectorNear(corners[5], Vector3f(1.5f, 1.0f, 5.0f)); // high x, low y, high z
    ExpectVectorNear(corners[7], box.GetMax());
}

TEST(CullingGeometry, DistancesContainmentAndOverlap)
{
    // A point inside has distance 0. Outside, the gaps per axis are squared and added: (-3, 3, 0)
    // is 2 past the box on x and on y, so 4 + 4 = 8.
    EXPECT_EQ(CalculateSqrDistance(Vector3f(0.5f, -0.5f, 0.0f), kUnitBox), 0.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(3.0f, 0.0f, 0.0f), kUnitBox), 4.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(-3.0f, 3.0f, 0.0f), kUnitBox), 8.0f);
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);

    // Face to face: touching, not overlapping.
    const AABB neighbour(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, neighbour));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnitBox, neighbour));
    const MinMaxAABB a{Vector3f(-1, -1, -1), Vector3f(1, 1, 1)}, b{Vector3f(1, -1, -1), Vector3f(3, 1, 1)};
    EXPECT_TRUE(a.Intersects(b));
    // Starts with values that fit neither input, so the checks below prove that the call wrote it.
    // The overlap is the flat box at x = 1, which has no width and still counts as a hit.
    MinMaxAABB common{Vector3f(9, 9, 9), Vector3f(9, 9, 9)};
    EXPECT_TRUE(IntersectMinMaxAABB(a, b, common));
    ExpectVectorNear(common.min, Vector3f(1, -1, -1));
    ExpectVectorNear(common.max, Vector3f(1, 1, 1));
    const MinMaxAABB far{Vector3f(5, 5, 5), Vector3f(6, 6, 6)};
    // A miss leaves the output as it was, so a caller has to look at the return value before using
    // the box.
    EXPECT_FALSE(IntersectMinMaxAABB(a, far, common));
    ExpectVectorNear(common.min, Vector3f(1, -1, -1)); // untouched

    // This box runs from 0 to 1 on x and may share the outer box's face. Moved by 0.1 it ends at
    // 1.1 and is no longer contained.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    // The centre is 1.9 from the face at x = 1, less than the radius of 2. At x = 3 the distance
    // equals the radius and does not count.
    EXPECT_TRUE(IntersectSphereAABB(kUnitBox, Sphere{Vector3f(2.9f, 0, 0), 2.0f}));
    EXPECT_FALSE(IntersectSphereAABB(kUnitBox, Sphere{Vector3f(3.0f, 0, 0), 2.0f})); // strict

    EXPECT_TRUE(MinMaxAABB().min.x > MinMaxAABB().max.x); // empty until a point goes in
}

TEST(CullingGeometry, SphereAgainstTransformedBoxes)
{
    struct Row
    {
        const char* what;
        Matrix4x4f m;
        // Says what kind of matrix the row holds: 0 goes with rotation and translation, 1 with
        // uniform scale, 2 with stretch or shear. A new row needs the flag that fits its matrix.
        int flags;
        Sphere sphere;
        bool hit;
    };
    Matrix4x4f rotated;
    // A quaternion holds the half angle, so the last two numbers are the sine and cosine of 22.5
    // degrees.
    rotated.SetRotationTranslation(Vector3f(10, 0, 0), Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f) /* 45 degrees about z */);
    Matrix4x4f scaled;
    scaled.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    stretched.SetTRS(Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(4, 1, 1));
    Matrix4x4f sheared = Matrix4x4f::identity;
    // x becomes x + y, so at y = 1 the box spans x from 0 to 2. The sphere at (2.2, 1) therefore
    // hits, while its mirror image at (-2.2, 1) misses.
    sheared.Get(0, 1) = 1.0f; // y axis leans toward x
    // Hits and misses lie close to either side of the surface. The turned box ends at about
    // 11.414: a centre at 11.91 leaves a gap of 0.496, within the radius 0.6, and one at 11.92
    // leaves 0.506, beyond 0.49.
    const Row rows[] = {
        // The unit box turned 45 degrees reaches sqrt(2) along x.
        {"rotated, reaches", rotated, 0, Sphere{Vector3f(10 + 1.41f + 0.5f, 0, 0), 0.6f}, true},
        {"rotated, misses", rotated, 0, Sphere{Vector3f(10 + 1.42f + 0.5f, 0, 0), 0.49f}, false},
        {"uniform scale", scaled, 1, Sphere{Vector3f(2.9f, 0, 0), 1.0f}, true},
        {"uniform scale, misses", scaled, 1, Sphere{Vector3f(3.1f, 0, 0), 1.0f}, false},
        {"stretched", stretched, 2, Sphere{Vector3f(4.5f, 0, 0), 0.6f}, true},
        {"stretched, misses", stretched, 2, Sphere{Vector3f(0, 1.7f, 0), 0.6f}, false},
        {"sheared", sheared, 2, Sphere{Vector3f(2.2f, 1.0f, 0), 0.5f}, true},
        {"sheared, misses", sheared, 2, Sphere{Vector3f(-2.2f, 1.0f, 0), 0.5f}, false},
        {"centre inside", sheared, 2, Sphere{Vector3f(0, 0, 0), 0.1f}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IntersectSphereTransformedAABB(kUnitBox, row.m, row.flags, row.sphere), row.hit) << row.what;
}

TEST(CullingGeometry, PlaneTestsAndTheirOptimisedGroups)
{
    Plane planes[6];
    BoxPlanes(Vector3f(-10, -10, -10), Vector3f(10, 10, 10), planes);
    EXPECT_TRUE(IntersectAABBPlanes(kUnitBox, planes, 6));
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(10.5f, 0, 0), Vector3f(1, 1, 1)), planes, 6)); // straddles
    EXPECT_FALSE(IntersectAABBPlanes(AABB(Vector3f(11.5f, 0, 0), Vector3f(1, 1, 1)), planes, 6));
    // With no planes there is nothing to reject a box, however far away it is.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(99, 0, 0), Vector3f(1, 1, 1)), planes, 0));
    // Masked: only the planes whose bit is set count.
    const AABB right(Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlanesMasked(right, planes, 0));
    // Bit 1 stands for planes[1], the x <= 10 side, which is the one a box at x = 20 violates.
    // Clearing that bit accepts the box; setting it alone rejects it.
    EXPECT_TRUE(IntersectAABBPlanesMasked(right, planes, 0b111101));
    EXPECT_FALSE(IntersectAABBPlanesMasked(right, planes, 0b000010));

    // Planes are packed four to a group, so six planes take two groups. The returned 8 is the
    // padded count, and the group tests below take it as their plane count.
    OptimizedPlaneGroup groups[2];
    ASSERT_EQ(GetOptimizedPlaneGroupCount(6), 2);
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 6, groups), 8);
    // These lanes are slots 6 and 7. Repeating a plane that is tested anyway cannot change an
    // answer.
    for (int lane : {2, 3}) // plane 5 fills the padding
    {
        EXPECT_EQ(groups[1].nz[lane], -1.0f);
        EXPECT_EQ(groups[1].d[lane], 10.0f);
    }
    EXPECT_EQ(groups[0].nx[1], -1.0f);

    // Both paths agree with the plain loop on random boxes and spheres.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-15.0f, 15.0f), size(0.0f, 4.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const AABB box(Vector3f(position(random), position(random), position(random)),
                       Vector3f(size(random), size(random), size(random)));
        const bool expected = IntersectAABBPlanes(box, planes, 6);
        ASSERT_EQ(IntersectAABBOptimizedPlanes(box, groups, 8), expected) << i;
        ASSERT_EQ(IntersectAABBOptimizedPlanesScalar(box, groups, 8), expected) << i;
        const Sphere sphere{box.m_Center, box.m_Extent.x};
        bool sphereInside = true;
        // The reference rule rejects a sphere whose centre is more than its radius beyond a plane.
        // Touching stays inside: a centre at x = 12 with radius 2 gives a distance of -2, which is
        // not below -2.
        for (const Plane& plane : planes)
            sphereInside = sphereInside && !(plane.GetDistanceToPoint(sphere.center) < -sphere.radius);
        ASSERT_EQ(IntersectSphereOptimizedPlanes(sphere, groups, 8), sphereInside) << i;
        ASSERT_EQ(IntersectSphereOptimizedPlanesScalar(sphere, groups, 8), sphereInside) << i;
    }

    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(0, 0, 0), planes, 6), 0.0f);
    EXPECT_FLOAT_EQ(PointDistanceOutsidePlanes(Vector3f(13, 0, 0), planes, 6), 3.0f);
    EXPECT_FLOAT_EQ(PointDistanceOutsidePlanes(Vector3f(13, 11, 0), planes, 6), 1.0f); // the nearest violated plane
    EXPECT_EQ(PointDistanceOutsidePlanes(Vector3f(13, 0, 0), planes, 0), 0.0f);
}

TEST(CullingGeometry, RaysSegmentsAndTriangles)
{
    const Plane ground(Vector3f(0, 1, 0), 0.0f);
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(0, -1, 0)}, ground, t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(1, 0, 0)}, ground, t)); // parallel
    // The line meets the ground where 5 + t = 0, so t = -5. The call returns false but still
    // writes t, so a value passed in does not survive this kind of miss.
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(0, 1, 0)}, ground, t)); // behind
    EXPECT_FLOAT_EQ(t, -5.0f);

    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 4, 0), ground, point)); // t = 0
    ExpectVectorNear(point, Vector3f(1, 0, 0));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(2, 4, 0), Vector3f(2, 0, 0), ground, point)); // t = 1
    ExpectVectorNear(point, Vector3f(2, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(2, 4, 0), Vector3f(2, 1, 0), ground, point));

    const Vector3f p(0, 0, 0), q(1, 0, 0), r(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1)}, p, q, r, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Points on an edge count as hits. For this triangle u and v are the hit's x and y, so (0.6,
    // 0.6) gives u + v = 1.2 and lies past the slanted edge.
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1)}, p, q, r));  // u = 0
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1)}, p, q, r)); // u + v = 1
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1)}, p, q, r));
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1)}, p, q, r)); // behind
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)}, p, q, r)); // in plane
}

TEST(CullingGeometry, FrustumCornersSlicesAndBounds)
{
    Matrix4x4f projection;
    // With a 90 degree field of view and a square aspect, half the view's width equals the
    // distance: 1 at the near plane and 10 at the far one. The camera looks along -z.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Matrix4x4f inverse;
    InvertMatrixGaussJordan(projection, inverse);
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(inverse, corners);
    ExpectVectorNear(corners[0], Vector3f(-1, -1, -1));
    ExpectVectorNear(corners[2], Vector3f(1, 1, -1));
    ExpectVectorNear(corners[6], Vector3f(10, 10, -10), 1e-3f);

    Vector3f slice[8];
    // The limits are fractions along the edges from near corner i to far corner i + 4. Corner 0
    // stays, and corner 4 moves to the midpoint, (-1 - 10) / 2 = -5.5.
    SliceFrustumCorners(corners, slice, 0.0f, 0.5f);
    ExpectVectorNear(slice[0], corners[0]);
    ExpectVectorNear(slice[4], (corners[0] + corners[4]) * 0.5f, 1e-3f);

    // The slice's sphere holds the corners it is built from.
    Vector3f center;
    float radius = 0.0f;
    BoundingSphereOfFrustumSlice(corners, center, radius);
    for (int k : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(corners[k] - center), radius * 1.0001f) << k;

    // A w of zero gives the origin.
    Matrix4x4f flat = Matrix4x4f::identity;
    // This leaves the bottom row all zero, so w is 0 for each corner and a plain division would
    // give infinities or NaN.
    flat.Get(3, 3) = 0.0f;
    Vector3f flatCorners[8];
    GetFrustumCornersFromMatrix(flat, flatCorners);
    ExpectVectorNear(flatCorners[1], Vector3f::zero);

    Vector3f pyramid[5];
    Matrix4x4f light;
    light.SetTranslate(Vector3f(0, 5, 0));
    // The base lies 4 along z from the apex and reaches 2 to each side. With the light at y = 5,
    // corner 1 is at 5 - 2 = 3 and the opposite corner 3 at 5 + 2 = 7.
    GetSpotLightPyramid(light, 4.0f, 2.0f, pyramid);
    ExpectVectorNear(pyramid[0], Vector3f(0, 5, 0));
    ExpectVectorNear(pyramid[1], Vector3f(-2, 3, 4));
    ExpectVectorNear(pyramid[3], Vector3f(2, 7, 4));
}

TEST(CullingGeometry, PolygonClippingAndScreenBounds)
{
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Plane right(Vector3f(1, 0, 0), 0.0f); // keeps x >= 0
    Vector3f out[8], crossings[8];
    int outCount = 0, crossingCount = 0;
    // Two corners at x = 1 survive and two edges cross x = 0, so 2 + 2 = 4 vertices come out.
    EXPECT_TRUE(ClipPolygonByPlane(4, square, right, outCount, out, crossingCount, crossings));
    EXPECT_EQ(outCount, 4);
    EXPECT_EQ(crossingCount, 2);
    for (int i = 0; i < outCount; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    // Two vertices make no polygon. The call clears outCount but leaves crossingCount, so the
    // caller has to zero that count before starting a new collection.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, right, outCount, out, crossingCount, crossings));
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(crossingCount, 2); // kept by the caller across calls
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), -5.0f), outCount, out, crossingCount, crossings));

    // Screen bounds never leave [-1, 1] in x and y.
    const Vector3f big[4] = {{-9, -9, 0.5f}, {9, -9, 0.5f}, {9, 9, 0.5f}, {-9, 9, 0.5f}};
    const int counts[1] = {4};
    MinMaxAABB bounds;
    // The plane keeps z >= -1 and cuts nothing here, so it is the screen limits that bring 9 down
    // to 1. The depth of 0.5 passes through.
    CalculateClippedScreenBounds(big, counts, 1, Plane(Vector3f(0, 0, 1), 1.0f), Matrix4x4f::identity, bounds);
    ExpectVectorNear(bounds.min, Vector3f(-1, -1, 0.5f));
    ExpectVectorNear(bounds.max, Vector3f(1, 1, 0.5f));
}

TEST(CullingGeometry, FrustumClippedByABoxAndExtrudedAgainstTheLight)
{
    // A 2 x 2 x 2 frustum box (near face z = -1) inside a larger scene box.
    Vector3f corners[8];
    Matrix4x4f cube = Matrix4x4f::identity;
    GetFrustumCornersFromMatrix(cube, corners);
    const MinMaxAABB scene{Vector3f(-5, -5, -5), Vector3f(5, 5, 5)};
    dynamic_array<Vector3f> volume(MemoryLabel::Test);
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), scene, volume);
    ASSERT_FALSE(volume.empty());
    // Entries come in pairs: a vertex of the clipped volume, then the same vertex pushed against
    // the light to the scene box. The loop below relies on this and steps by two.
    ASSERT_EQ(volume.size() % 2, 0u);
    bool reachedTop = false;
    for (size_t i = 0; i < volume.size(); i += 2)
    {
        EXPECT_LE(std::fabs(volume[i].x), 1.0001f);
        // The light shines down, so the casters lie above: every vertex extrudes to the top face.
        EXPECT_FLOAT_EQ(volume[i + 1].y, 5.0f);
        EXPECT_FLOAT_EQ(volume[i + 1].x, volume[i].x);
        reachedTop = true;
    }
    EXPECT_TRUE(reachedTop);

    // A scene box the frustum misses gives nothing.
    dynamic_array<Vector3f> none(MemoryLabel::Test);
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), MinMaxAABB{Vector3f(7, 7, 7), Vector3f(8, 8, 8)}, none);
    EXPECT_TRUE(none.empty());

    // Half of the frustum inside: no vertex beyond the box.
    dynamic_array<Vector3f> half(MemoryLabel::Test);
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, 0, 1), MinMaxAABB{Vector3f(0, -5, -5), Vector3f(5, 5, 5)}, half);
    ASSERT_FALSE(half.empty());
    // This covers both entries of each pair, since a light along z leaves x alone when it
    // extrudes.
    for (const Vector3f& v : half)
        EXPECT_GE(v.x, -1e-5f);
}

TEST(CullingGeometry, CircumsphereIsExactOrFiniteForCoplanarPoints)
{
    // Alternate corners of a cube, so the centre is the origin and the radius sqrt(3). The shifted
    // copy moves the same shape by 3 along x.
    const Vector3f tetrahedron[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    Vector3f center;
    float radius = 0.0f;
    CircumsphereOf4Points(tetrahedron, center, radius);
    ExpectVectorNear(center, Vector3f::zero);
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);

    const Vector3f shifted[4] = {{4, 1, 1}, {4, -1, -1}, {2, 1, -1}, {2, -1, 1}};
    CircumsphereOf4Points(shifted, center, radius);
    ExpectVectorNear(center, Vector3f(3, 0, 0));

    // Coplanar and coincident points: a finite sphere that holds them.
    const Vector3f square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Vector3f same[4] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    for (const Vector3f* points : {square, same})
    {
        CircumsphereOf4Points(points, center, radius);
        ASSERT_TRUE(IsFinite(center));
        // An infinite radius would pass the containment check below, so finiteness is asserted
        // first.
        ASSERT_TRUE(std::isfinite(radius));
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(Magnitude(points[i] - center), radius + 1e-5f);
    }
    CircumsphereOf4Points(square, center, radius);
    ExpectVectorNear(center, Vector3f(1, 1, 0));
}
