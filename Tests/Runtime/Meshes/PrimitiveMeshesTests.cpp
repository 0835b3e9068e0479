#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"

using PrimitiveMeshTest = MeshTest;

// Every solid shape turns all its triangles one way seen from outside (the cube's way), and has the size its
// collider is made for.
TEST_F(PrimitiveMeshTest, SolidShapesWindOneWayAndHaveTheirColliderSize)
{
    struct Case
    {
        const char* shape;
        Vector3f extents;
    };
    const Case cases[] = {
        {"Cube", Vector3f(0.5f, 0.5f, 0.5f)},
        {"Sphere", Vector3f(0.5f, 0.5f, 0.5f)},
        {"Capsule", Vector3f(0.5f, 1.0f, 0.5f)},
        {"Cylinder", Vector3f(0.5f, 1.0f, 0.5f)},
    };
    int cubeSign = 0;
    for (const Case& c : cases)
    {
        Mesh* mesh = NewObject<Mesh>();
        ASSERT_TRUE(BuildPrimitiveMesh(*mesh, c.shape)) << c.shape;
        const Vector3f extents = mesh->GetLocalAABB().m_Extent;
        EXPECT_NEAR(extents.x, c.extents.x, 1e-3f) << c.shape;
        EXPECT_NEAR(extents.y, c.extents.y, 1e-3f) << c.shape;
        EXPECT_NEAR(extents.z, c.extents.z, 1e-3f) << c.shape;

        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
        ASSERT_TRUE(mesh->GetIndices(0, indices)) << c.shape;
        ASSERT_EQ(indices.size() % 3, 0u) << c.shape;
        int outward = 0, inward = 0;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = positions[static_cast<size_t>(indices[i])];
            const Vector3f& b = positions[static_cast<size_t>(indices[i + 1])];
            const Vector3f& d = positions[static_cast<size_t>(indices[i + 2])];
            const Vector3f face = Cross(b - a, d - a);
            if (Magnitude(face) < 1e-7f)
                continue; // the pole rows meet in a point
            // The shapes are convex around the origin: a face's centre points outwards.
            (Dot(face, a + b + d) > 0.0f ? outward : inward)++;
        }
        EXPECT_TRUE(outward == 0 || inward == 0) << c.shape << ": " << outward << " one way, " << inward << " the other";
        const int sign = outward > 0 ? 1 : -1;
        if (cubeSign == 0)
            cubeSign = sign;
        EXPECT_EQ(sign, cubeSign) << c.shape;
        DestroyAndFreeObject(mesh);
    }
}

// The deferred light volumes: each face wound the cube's way (outwards from the volume's inside) and,
// for the two spheres, every face plane at least 1 from the centre, so a volume scaled by the
// light's range covers all the range reaches; the pyramid spans the unit cone's square.
TEST_F(PrimitiveMeshTest, LightVolumesWindOutwardsAndHoldTheirReach)
{
    struct Case
    {
        const char* shape;
        size_t faces;
        Vector3f inside;
        bool sphere;
    };
    const Case cases[] = {
        {"Icosahedron", 20, Vector3f(0, 0, 0), true},
        {"Icosphere", 320, Vector3f(0, 0, 0), true},
        {"Pyramid", 6, Vector3f(0, 0, 0.75f), false},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewObject<Mesh>();
        ASSERT_TRUE(BuildPrimitiveMesh(*mesh, c.shape)) << c.shape;
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
        ASSERT_TRUE(mesh->GetIndices(0, indices)) << c.shape;
        EXPECT_EQ(indices.size(), c.faces * 3) << c.shape;
        float nearestPlane = 1e9f;
        int inward = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector3f& a = positions[static_cast<size_t>(indices[i])];
            const Vector3f& b = positions[static_cast<size_t>(indices[i + 1])];
            const Vector3f& d = positions[static_cast<size_t>(indices[i + 2])];
            const Vector3f normal = NormalizeSafe(Cross(b - a, d - a));
            inward += Dot(normal, a - c.inside) > 0.0f ? 0 : 1;
            nearestPlane = std::min(nearestPlane, std::abs(Dot(normal, a)));
        }
        EXPECT_EQ(inward, 0) << c.shape;
        const AABB bounds = mesh->GetLocalAABB();
        if (c.sphere)
        {
            EXPECT_GE(nearestPlane, 1.0f - 1e-4f) << c.shape << ": a face cuts into the unit sphere";
        }
        else
        {
            EXPECT_NEAR(bounds.GetMin().z, 0.0f, 1e-5f);
            EXPECT_NEAR(bounds.GetMax().z, 1.0f, 1e-5f);
            EXPECT_NEAR(bounds.m_Extent.x, 1.0f, 1e-5f);
            EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-5f);
        }
        DestroyAndFreeObject(mesh);
    }
}
