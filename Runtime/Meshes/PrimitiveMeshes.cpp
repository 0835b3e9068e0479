#include "Runtime/Meshes/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
constexpr int kSphereRings = 24;
constexpr int kSphereSegments = 32;
constexpr float kSphereRadius = 0.5f;
constexpr float kPlaneSize = 10.0f;
// Capsule and cylinder: radius 0.5 and height 2 along y, what their capsule colliders are made for.
constexpr float kRoundRadius = 0.5f;
constexpr float kRoundHalfHeight = 1.0f;
constexpr float kPi = 3.14159265358979f;
// The finer light sphere: the icosahedron's faces split twice (320 faces).
constexpr int kIcosphereSubdivisions = 2;

struct Geometry
{
    Geometry() : positions(MemoryLabel::TempAlloc), normals(MemoryLabel::TempAlloc), uvs(MemoryLabel::TempAlloc), indices(MemoryLabel::TempAlloc) {}
    dynamic_array<Vector3f> positions;
    dynamic_array<Vector3f> normals;
    dynamic_array<float> uvs;
    dynamic_array<int32_t> indices;
};

// One square face of side `size` around centre, its normal cross(u, v): corners -u-v, +u-v, +u+v, -u+v.
void AddFace(Geometry& geometry, const Vector3f& centre, const Vector3f& u, const Vector3f& v, float size)
{
    const int32_t first = static_cast<int32_t>(geometry.positions.size());
    const Vector3f normal = Cross(u, v);
    const float h = size * 0.5f;
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        geometry.positions.push_back(centre + u * (corner[0] * h) + v * (corner[1] * h));
        geometry.normals.push_back(normal);
        geometry.uvs.push_back((corner[0] + 1.0f) * 0.5f);
        geometry.uvs.push_back((corner[1] + 1.0f) * 0.5f);
    }
    for (int32_t index : {0, 1, 2, 0, 2, 3})
        geometry.indices.push_back(first + index);
}

// Stitches rows of kSphereSegments + 1 vertices, row after row, with the sphere's winding.
void StitchRows(Geometry& geometry, int32_t firstVertex, int32_t rowCount)
{
    const int32_t stride = kSphereSegments + 1;
    for (int32_t row = 0; row + 1 < rowCount; ++row)
    {
        for (int32_t segment = 0; segment < kSphereSegments; ++segment)
        {
            const int32_t a = firstVertex + row * stride + segment, b = a + stride, c = a + 1, d = b + 1;
            for (int32_t index : {a, c, b, c, d, b})
                geometry.indices.push_back(index);
        }
    }
}

void BuildSphere(Geometry& geometry)
{
    for (int ring = 0; ring <= kSphereRings; ++ring)
    {
        const float theta = kPi * static_cast<float>(ring) / kSphereRings;
        for (int segment = 0; segment <= kSphereSegments; ++segment)
        {
            const float phi = 2.0f * kPi * static_cast<float>(segment) / kSphereSegments;
            const Vector3f normal(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            geometry.positions.push_back(normal * kSphereRadius);
            geometry.normals.push_back(normal);
            geometry.uvs.push_back(static_cast<float>(segment) / kSphereSegments);
            geometry.uvs.push_back(1.0f - static_cast<float>(ring) / kSphereRings);
        }
    }
    StitchRows(geometry, 0, kSphereRings + 1);
}

// One row of the round shapes at angle theta from +y, moved by yOffset; v runs over the full height.
void AddRoundRow(Geometry& geometry, float theta, float yOffset, float radius, float totalHalfHeight)
{
    for (int segment = 0; segment <= kSphereSegments; ++segment)
    {
        const float phi = 2.0f * kPi * static_cast<float>(segment) / kSphereSegments;
        const Vector3f normal(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        const Vector3f position = normal * radius + Vector3f(0.0f, yOffset, 0.0f);
        geometry.positions.push_back(position);
        geometry.normals.push_back(normal);
        geometry.uvs.push_back(static_cast<float>(segment) / kSphereSegments);
        geometry.uvs.push_back((position.y + totalHalfHeight) / (2.0f * totalHalfHeight));
    }
}

// Two half spheres pulled apart by the straight part: the equator row is there once for each half.
void BuildCapsule(Geometry& geometry)
{
    const float straightHalf = kRoundHalfHeight - kRoundRadius;
    const int half = kSphereRings / 2;
    const int32_t first = static_cast<int32_t>(geometry.positions.size());
    for (int ring = 0; ring <= half; ++ring)
        AddRoundRow(geometry, kPi * static_cast<float>(ring) / kSphereRings, straightHalf, kRoundRadius, kRoundHalfHeight);
    for (int ring = half; ring <= kSphereRings; ++ring)
        AddRoundRow(geometry, kPi * static_cast<float>(ring) / kSphereRings, -straightHalf, kRoundRadius, kRoundHalfHeight);
    StitchRows(geometry, first, kSphereRings + 2);
}

// A side of two rows and two flat caps, each cap its own rim so its normals face along y.
void BuildCylinder(Geometry& geometry)
{
    const int32_t side = static_cast<int32_t>(geometry.positions.size());
    AddRoundRow(geometry, kPi * 0.5f, kRoundHalfHeight, kRoundRadius, kRoundHalfHeight);
    AddRoundRow(geometry, kPi * 0.5f, -kRoundHalfHeight, kRoundRadius, kRoundHalfHeight);
    StitchRows(geometry, side, 2);
    for (const float sign : {1.0f, -1.0f})
    {
        const int32_t centre = static_cast<int32_t>(geometry.positions.size());
        const Vector3f normal(0.0f, sign, 0.0f);
        geometry.positions.push_back(normal * kRoundHalfHeight);
        geometry.normals.push_back(normal);
        geometry.uvs.push_back(0.5f);
        geometry.uvs.push_back(0.5f);
        for (int segment = 0; segment <= kSphereSegments; ++segment)
        {
            const float phi = 2.0f * kPi * static_cast<float>(segment) / kSphereSegments;
            geometry.positions.push_back(Vector3f(std::cos(phi) * kRoundRadius, sign * kRoundHalfHeight, std::sin(phi) * kRoundRadius));
            geometry.normals.push_back(normal);
            geometry.uvs.push_back(0.5f + 0.5f * std::cos(phi));
            geometry.uvs.push_back(0.5f + 0.5f * std::sin(phi));
        }
        for (int32_t segment = 0; segment < kSphereSegments; ++segment)
        {
            const int32_t rim = centre + 1 + segment;
            // The same turn as the sphere's triangles around its pole, mirrored for the lower cap.
            if (sign > 0.0f)
                for (int32_t index : {centre, rim + 1, rim})
                    geometry.indices.push_back(index);
            else
                for (int32_t index : {centre, rim, rim + 1})
                    geometry.indices.push_back(index);
        }
    }
}

// A flat-shaded triangle of a convex volume, wound as the other shapes' faces (the normal is
// cross(b - a, c - a)) so that it faces away from the volume's inside point.
void AddOutwardTriangle(Geometry& geometry, const Vector3f& inside, const Vector3f& a, Vector3f b, Vector3f c)
{
    Vector3f normal = Cross(b - a, c - a);
    if (Dot(normal, a - inside) < 0.0f)
    {
        std::swap(b, c);
        normal = -normal;
    }
    normal = NormalizeSafe(normal);
    const int32_t first = static_cast<int32_t>(geometry.positions.size());
    for (const Vector3f& corner : {a, b, c})
    {
        geometry.positions.push_back(corner);
        geometry.normals.push_back(normal);
        geometry.uvs.push_back(0.0f);
        geometry.uvs.push_back(0.0f);
    }
    for (int32_t index : {0, 1, 2})
        geometry.indices.push_back(first + index);
}

// The light volumes hold the unit sphere: their faces lie outside it, so a light drawn with one,
// scaled by its range, covers every pixel its range reaches.
void BuildLightSphere(Geometry& geometry, int subdivisions)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    dynamic_array<Vector3f> triangles(MemoryLabel::TempAlloc);
    for (const auto& face : faces)
    {
        for (int corner : face)
            triangles.push_back(NormalizeSafe(corners[corner]));
    }
    for (int level = 0; level < subdivisions; ++level)
    {
        dynamic_array<Vector3f> finer(MemoryLabel::TempAlloc);
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            const Vector3f a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            const Vector3f ab = NormalizeSafe(a + b), bc = NormalizeSafe(b + c), ca = NormalizeSafe(c + a);
            for (const Vector3f& v : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca})
                finer.push_back(v);
        }
        triangles = finer;
    }
    // Vertices on the unit sphere put the faces inside it: push them out until the face centre with
    // the smallest distance reaches 1.
    float inner = 1.0f;
    for (size_t i = 0; i < triangles.size(); i += 3)
        inner = std::min(inner, Magnitude(triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.0f);
    const float scale = 1.0f / inner;
    for (size_t i = 0; i < triangles.size(); i += 3)
        AddOutwardTriangle(geometry, Vector3f::zero, triangles[i] * scale, triangles[i + 1] * scale, triangles[i + 2] * scale);
}

// A spot light's volume: the apex at the origin, the square base at z = 1 with corners (+-1, +-1).
void BuildLightPyramid(Geometry& geometry)
{
    const Vector3f apex(0, 0, 0);
    const Vector3f inside(0, 0, 0.75f);
    const Vector3f base[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        AddOutwardTriangle(geometry, inside, apex, base[i], base[(i + 1) % 4]);
    AddOutwardTriangle(geometry, inside, base[0], base[1], base[2]);
    AddOutwardTriangle(geometry, inside, base[0], base[2], base[3]);
}

void BuildCube(Geometry& geometry)
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddFace(geometry, x * 0.5f, y, z, 1.0f);
    AddFace(geometry, -x * 0.5f, z, y, 1.0f);
    AddFace(geometry, y * 0.5f, z, x, 1.0f);
    AddFace(geometry, -y * 0.5f, x, z, 1.0f);
    AddFace(geometry, z * 0.5f, x, y, 1.0f);
    AddFace(geometry, -z * 0.5f, y, x, 1.0f);
}
} // namespace

bool BuildPrimitiveMesh(Mesh& mesh, const char* shape)
{
    Geometry geometry;
    if (std::strcmp(shape, "Sphere") == 0)
        BuildSphere(geometry);
    else if (std::strcmp(shape, "Cube") == 0)
        BuildCube(geometry);
    else if (std::strcmp(shape, "Capsule") == 0)
        BuildCapsule(geometry);
    else if (std::strcmp(shape, "Cylinder") == 0)
        BuildCylinder(geometry);
    else if (std::strcmp(shape, "Quad") == 0)
        AddFace(geometry, Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 1.0f);
    else if (std::strcmp(shape, "Plane") == 0)
        AddFace(geometry, Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0), kPlaneSize);
    else if (std::strcmp(shape, "Icosahedron") == 0)
        BuildLightSphere(geometry, 0);
    else if (std::strcmp(shape, "Icosphere") == 0)
        BuildLightSphere(geometry, kIcosphereSubdivisions);
    else if (std::strcmp(shape, "Pyramid") == 0)
        BuildLightPyramid(geometry);
    else
        return false;
    const uint32_t count = static_cast<uint32_t>(geometry.positions.size());
    mesh.SetVertices(geometry.positions.data(), count);
    mesh.SetNormals(geometry.normals.data(), count);
    mesh.SetUVs(0, geometry.uvs.data(), 2, count);
    mesh.SetIndices(geometry.indices.data(), static_cast<uint32_t>(geometry.indices.size()), 0, kPrimitiveTriangles, 0);
    mesh.RecalculateBounds();
    return true;
}
