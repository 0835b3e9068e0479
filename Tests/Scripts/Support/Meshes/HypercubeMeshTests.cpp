/*
 * Runs the hypercube script on a mesh filter and checks its sixteen 4D corners, the mesh built
 * from them and the rotation in each of the six planes. Cube() sets the paused flag before the
 * first frame, so a paused cube keeps its rest position and gives exact coordinates, while a
 * running one advances its plane angles by a fixed step per frame. The mesh is the corners with w
 * dropped, written out as separate triangles. The last test calls the rotation methods directly,
 * without waiting for frames to turn the cube.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/Support/Meshes/HypercubeMesh.h"
#include "Tests/Common/ScriptFrames.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace Api = TavixEngine;
using Api::Vector3;
using Api::Vector4;
using Support::HypercubeMesh;

namespace
{
class HypercubeTest : public ScriptFrames
{
protected:
    // The filter is added before the script that uses it and has no mesh yet, so the script has to
    // make one.
    HypercubeMesh* Cube(bool paused)
    {
        Api::GameObject* host = Host("Hypercube");
        m_Filter = host->AddComponentOfType<Api::MeshFilter>();
        auto* cube = host->AddComponentOfType<HypercubeMesh>();
        cube->paused = paused;
        return cube;
    }
    // Rotation keeps this length. A corner of four coordinates of +-1 has length sqrt(4) = 2, the
    // radius checked after a frame of turning.
    static float Length4(Vector4 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

    Api::MeshFilter* m_Filter = nullptr;
};

using RuntimeTests::RaisedBy;
} // namespace

TEST_F(HypercubeTest, PausedItProjectsTheCubeEveryFrameAndBuildsTwentyThreeTwoSidedQuads)
{
    HypercubeMesh* cube = Cube(true);
    Frames(2);
    ASSERT_NE(cube->mesh, nullptr) << "a mesh is made for a filter without one";
    EXPECT_EQ(m_Filter->get_mesh(), cube->mesh);
    EXPECT_EQ(cube->planeAngles->get_Item(2), 0.0f) << "paused, the angles stay";
    // At rest the projection is the cube (+-1, +-1, +-1), each 3D corner hit by two 4D corners.
    std::map<std::tuple<float, float, float>, int> hits;
    // The bits of the index choose the signs, from x in bit 8 down to w in bit 1. Corner 5, binary
    // 0101, is (1, -1, 1, -1).
    for (int32_t i = 0; i < HypercubeMesh::kCornerCount; ++i)
    {
        const Vector4 corner = cube->corners->get_Item(i);
        EXPECT_EQ(corner.x, (i & 8) != 0 ? -1.0f : 1.0f) << i;
        EXPECT_EQ(corner.w, (i & 1) != 0 ? -1.0f : 1.0f) << i;
        // Exact floats work as map keys here because the coordinates at rest are precisely 1 or
        // -1.
        ++hits[{corner.x, corner.y, corner.z}];
    }
    // Dropping w folds the 16 corners onto 8 points, two on each.
    EXPECT_EQ(hits.size(), 8u);
    for (const auto& [point, count] : hits)
        EXPECT_EQ(count, 2);

    auto* vertices = cube->mesh->GetVertices();
    auto* triangles = cube->mesh->GetTriangles(0);
    auto* uvs = cube->mesh->GetUv0();
    // 23 faces of 12 vertices make 276, so the last face starts at 22 * 12 = 264.
    ASSERT_EQ(vertices->Length(), HypercubeMesh::kFaceCount * HypercubeMesh::kVerticesPerQuad);
    ASSERT_EQ(triangles->Length(), 276);
    ASSERT_EQ(uvs->Length(), 276);
    // Triangles share no vertices: index i is simply vertex i, and each run of three is one
    // triangle.
    for (int32_t i = 0; i < triangles->Length(); ++i)
        ASSERT_EQ((*triangles)[i], i);
    EXPECT_EQ((*uvs)[2], Api::Vector2(0.5f, 1.0f));
    EXPECT_EQ((*uvs)[4], Api::Vector2(1.0f, 0.0f));
    // Each quad's twelve vertices are (a,c,b), (a,b,d), (b,c,d), (a,d,c): the first face is corners
    // 0, 1, 5, 4, which at rest drop to (1,1,1), (1,1,1), (1,-1,1), (1,-1,1).
    const Vector3 a = (*vertices)[0], c = (*vertices)[1], b = (*vertices)[2], d = (*vertices)[5];
    EXPECT_EQ(a, Vector3(1, 1, 1));
    EXPECT_EQ(c, Vector3(1, -1, 1));
    EXPECT_EQ(b, Vector3(1, 1, 1));
    EXPECT_EQ(d, Vector3(1, -1, 1));
    EXPECT_EQ((*vertices)[9], a);
    EXPECT_EQ((*vertices)[10], d);
    EXPECT_EQ((*vertices)[11], c);
    // The last face is 10, 11, 15, 14, not the left-out square 12, 13, 15, 14.
    EXPECT_EQ((*vertices)[264], Vector3(-1, 1, -1));
}

TEST_F(HypercubeTest, AFrameTurnsEachPlaneByItsStepAndKeepsTheCornersOnTheSphere)
{
    HypercubeMesh* cube = Cube(false);
    Frame();
    const float steps[] = {0.1f, 0.15f, 0.6f, 0.45f, 0.3f, 0.5f};
    for (int32_t plane = 0; plane < HypercubeMesh::kPlaneCount; ++plane)
        EXPECT_FLOAT_EQ(cube->planeAngles->get_Item(plane), steps[plane]) << plane;
    for (int32_t i = 0; i < HypercubeMesh::kCornerCount; ++i)
        EXPECT_NEAR(Length4(cube->corners->get_Item(i)), 2.0f, 1e-5f) << i;
    Frames(29);
    // One frame and then 29 more make 30 steps of 0.6, so the angle reaches 18 and is not wrapped
    // in between.
    EXPECT_FLOAT_EQ(cube->planeAngles->get_Item(2), 0.6f * 30);
    EXPECT_EQ(cube->mesh->GetVertices()->Length(), 276);
    // Corner 0 starts with w = 1; a changed w shows that the turning reaches the fourth axis and
    // is not just a 3D spin.
    EXPECT_NE(cube->corners->get_Item(0).w, 1.0f);
    // Paused again, the angles hold.
    cube->paused = true;
    Frame();
    EXPECT_FLOAT_EQ(cube->planeAngles->get_Item(2), 0.6f * 30);
}

TEST_F(HypercubeTest, PlaneRotationsAndTheirDirections)
{
    // A quarter turn (s = 1, c = 0) of a unit axis shows which way each plane turns.
    struct Case
    {
        // Planes 0 to 3 send the first positive axis to the negative second one, as x to -y in
        // plane 0. Planes 4 and 5 turn the other way, y to +w and z to +w. A plane outside 0 to 5
        // yields the zero vector.
        int32_t plane;
        Vector4 from;
        Vector4 to;
    };
    const Case cases[] = {
        {0, Vector4(1, 0, 0, 0), Vector4(0, -1, 0, 0)}, {1, Vector4(1, 0, 0, 0), Vector4(0, 0, -1, 0)},
        {2, Vector4(1, 0, 0, 0), Vector4(0, 0, 0, -1)}, {3, Vector4(0, 1, 0, 0), Vector4(0, 0, -1, 0)},
        {4, Vector4(0, 1, 0, 0), Vector4(0, 0, 0, 1)},  {5, Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)},
        {6, Vector4(1, 1, 1, 1), Vector4(0, 0, 0, 0)},  {-1, Vector4(1, 1, 1, 1), Vector4(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Comparing component by component with float equality lets -0 match 0, which the products
        // with s and c can produce.
        const Vector4 turned = HypercubeMesh::RotateInPlane(c.plane, c.from, 1.0f, 0.0f);
        EXPECT_EQ(turned.x, c.to.x) << c.plane;
        EXPECT_EQ(turned.y, c.to.y) << c.plane;
        EXPECT_EQ(turned.z, c.to.z) << c.plane;
        EXPECT_EQ(turned.w, c.to.w) << c.plane;
    }
    HypercubeMesh* cube = Cube(true);
    Frame();
    // RotateInPlane answers an unknown plane with zeros, but the methods that look up a stored
    // angle or turn the corners raise an exception.
    EXPECT_EQ(RaisedBy([&] { cube->AddAngle(6, 1.0f); }), System::Collections::Generic::KeyNotFoundException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { cube->Rotate(-1, 1.0f); }), System::Collections::Generic::KeyNotFoundException::StaticClass());
    // Rotate takes degrees. With s = 1 and c = 0, x becomes 1 * 0 + 1 * 1 = 1 and y becomes -1 * 1
    // + 1 * 0 = -1.
    cube->Rotate(0, 90.0f);
    EXPECT_NEAR(cube->corners->get_Item(0).x, 1.0f, 1e-6f) << "(1, 1) turned a quarter in x-y is (1, -1)";
    EXPECT_NEAR(cube->corners->get_Item(0).y, -1.0f, 1e-6f);
}
