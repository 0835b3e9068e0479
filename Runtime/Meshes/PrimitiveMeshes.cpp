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
    const int32_t stride = kSphereSegments + 1;
    for (int32_t ring = 0; ring < kSphereRings; ++ring)
    {
        for (int32_t segment = 0; segment < kSphereSegments; ++segment)
        {
            const int32_t a = ring * stride + segment, b = a + stride, c = a + 1, d = b + 1;
            for (int32_t index : {a, c, b, c, d, b})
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
