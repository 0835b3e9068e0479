#include "Runtime/Meshes/PrimitiveMeshes.h"

#include <cmath>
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
