/*
 * Takes small meshes through collision extraction, cooking into a byte blob and loading of that
 * blob as a kit mesh, and checks the outcome of each stage. The helpers copy the engine's labelled
 * arrays into plain vectors, which can then be compared, cut short or patched before loading. A
 * kit mesh that comes back non-null is released by the test, separately from the source mesh it
 * was cooked from. The object behind GetCooking is shared state: a cook may change its parameters
 * but has to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Tests/Runtime/Physics/MeshColliderTestSupport.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

using MeshCookingTest = PhysicsTest;

namespace
{
struct Extracted
{
    bool ok = false;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    // Indexed by source vertex, with the index of the kept vertex as the value.
    std::vector<uint16_t> remap;
};

// The arrays are copied out whether or not the extraction succeeded, so look at ok before relying
// on their contents.
Extracted Extract(Mesh& mesh)
{
    dynamic_array<Vector3f> positions(MemoryLabel::Test);
    dynamic_array<uint16_t> indices(MemoryLabel::Test);
    dynamic_array<uint16_t> remap(MemoryLabel::Test);
    Extracted out;
    out.ok = ExtractCollisionMeshData(mesh, positions, indices, remap);
    out.positions.assign(positions.begin(), positions.end());
    out.indices.assign(indices.begin(), indices.end());
    out.remap.assign(remap.begin(), remap.end());
    return out;
}

// An empty result is the sign of a failed cook. The fixed false leaves the target platform alone;
// the device bake calls CookMeshToBytes directly.
std::vector<uint8_t> Cook(Mesh& mesh, bool convex, bool inflate = false)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    CookMeshToBytes(mesh, convex, inflate, false, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The flag has to match the kind that was cooked, and it also decides which type the result may be
// cast to. Null means the bytes were refused; anything else must be released by the caller.
PhysicsKit::BaseMesh* FromBytes(const std::vector<uint8_t>& bytes, bool convex)
{
    return CreateKitMeshFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), convex);
}
} // namespace

// Growth in steps of 4096, or twice a larger write; reads stop at the bytes written; a wrapped array is
// read whole and never owned.
TEST_F(MeshCookingTest, MemoryStreamGrowsAndReadsOnlyWhatWasWritten)
{
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> ten(10, 7), big(5000, 9);
    // Twice 10 is below the 4096 step, so the first allocation is one step.
    EXPECT_EQ(stream.write(ten.data(), 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    // The stream needs 5010 bytes and has 4096. Twice the write, 10000, beats the step and is
    // added to the old capacity, giving 14096.
    EXPECT_EQ(stream.write(big.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 4096u + 10000u);
    EXPECT_EQ(stream.GetLength(), 5010u);
    // Zero-filled and far larger than the 5010 bytes written, so byte 5010 still being 0 shows
    // that the read stopped in time.
    std::vector<uint8_t> read(20000, 0);
    EXPECT_EQ(stream.read(read.data(), 20000), 5010u);
    EXPECT_EQ(read[9], 7);
    EXPECT_EQ(read[5009], 9);
    EXPECT_EQ(read[5010], 0);
    // The previous read left the position at the end, so nothing remains.
    EXPECT_EQ(stream.read(read.data(), 1), 0u);

    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream wrapped(bytes, sizeof(bytes));
    EXPECT_FALSE(wrapped.OwnsBuffer());
    EXPECT_EQ(wrapped.GetLength(), 6u);
    uint8_t out[4] = {};
    EXPECT_EQ(wrapped.read(out, 4), 4u);
    // Two of the six bytes are left. They land in out[0] and out[1] as 5 and 6, and the rest of
    // out keeps the first read's values.
    EXPECT_EQ(wrapped.read(out, 4), 2u);
    EXPECT_EQ(out[1], 6);
    // A write outgrows the caller's bytes: the stream copies them and owns the copy.
    EXPECT_EQ(wrapped.write(bytes, 1), 1u);
    EXPECT_TRUE(wrapped.OwnsBuffer());
    EXPECT_EQ(bytes[0], 1);
    // The new byte goes after the six wrapped ones instead of over them.
    EXPECT_EQ(wrapped.GetLength(), 7u);
}

// A strip (0, 1, 2, 3) gives (0, 1, 2) and (2, 1, 3); equal positions weld, the remap names the kept one.
TEST_F(MeshCookingTest, ExtractionTurnsStripsIntoListsAndWelds)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 5));
    SetRawIndices(*mesh, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    Extracted strip = Extract(*mesh);
    ASSERT_TRUE(strip.ok);
    // The second triangle's first two corners are swapped because neighbours in a strip alternate
    // in winding; without the swap it would face the other way.
    EXPECT_EQ(strip.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // Vertex 4 sits on vertex 0, so index 4 becomes 0 and five positions shrink to four. Vertex 3
    // is kept although no triangle here uses it.
    SetRawIndices(*mesh, {4, 1, 2}, kPrimitiveTriangles);
    Extracted welded = Extract(*mesh);
    ASSERT_TRUE(welded.ok);
    EXPECT_EQ(welded.positions.size(), 4u);
    EXPECT_EQ(welded.remap[4], 0);
    EXPECT_EQ(welded.indices, (std::vector<uint16_t>{0, 1, 2}));
    DestroyAndFreeObject(mesh);
}

// Every refusal logs one error with its text, the mesh's instance id and its description.
TEST_F(MeshCookingTest, ExtractionRefusesBadMeshesWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> indices;
        int32_t topology;
        int nanAt; // a NaN position at this index, or -1
        // Looked up as a substring, so a case may leave out the start or the tail of the logged
        // line.
        const char* message;
    };
    // Each mesh has six vertices, so index 9 is out of range. The NaN is put on vertex 5, which
    // the triangle (0, 1, 2) doesn't use: unreferenced vertices are checked too.
    const Case cases[] = {
        {"quads", {0, 1, 2, 3}, kPrimitiveQuads, -1,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or "
         "\"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings. Mesh asset path \"\" Mesh name "
         "\"Broken\""},
        {"lines", {0, 1}, kPrimitiveLines, -1,
         "Submesh 0 uses unsupported primitive type \"Lines\". Please use either \"TriangleStrip\" or \"Triangles\". Mesh asset path"},
        {"nan", {0, 1, 2}, kPrimitiveTriangles, 5,
         "Failed extracting collision mesh because vertex at index 5 contains a non-finite value (nan, 1.000000, 2.000000)."},
        {"index", {0, 1, 9}, kPrimitiveTriangles, -1, "triangle index 2 is 9, not below the vertex count 6."},
        {"length", {0, 1, 2, 3}, kPrimitiveTriangles, -1, "Submesh 0 has 4 triangle indices, which is not a multiple of 3."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName("Broken");
        std::vector<Vector3f> positions(6, Vector3f(0, 1, 2));
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i].x = float(i);
        // Has to follow the loop, which overwrites every x.
        if (c.nanAt >= 0)
            positions[size_t(c.nanAt)].x = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 6));
        SetRawIndices(*mesh, c.indices, c.topology);
        // Created after the mesh is set up and anew for each case, so the count of one covers the
        // extraction alone.
        LogCapture log;
        EXPECT_FALSE(Extract(*mesh).ok);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        DestroyAndFreeObject(mesh);
    }

    // No vertices: false and nothing said. Data dropped after load: the non-accessible error.
    Mesh* empty = NewObject<Mesh>();
    Mesh* unreadable = MakePlaneMesh();
    unreadable->SetIsReadable(false);
    unreadable->OnAfterLoad(0);
    LogCapture log;
    // The silent mesh goes first, since a count of zero can't be checked once the unreadable one
    // has logged.
    EXPECT_FALSE(Extract(*empty).ok);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(Extract(*unreadable).ok);
    EXPECT_EQ(log.CountContaining("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. Mesh asset path"), 1u);
    DestroyAndFreeObject(empty);
    DestroyAndFreeObject(unreadable);
}

// The hierarchy path appears for a mesh instantiated for an object, not for the shared mesh it
// came from. A null mesh gives empty text, so the description can be built without a check.
TEST_F(MeshCookingTest, DescriptionNamesOwnerPathAndName)
{
    Mesh* mesh = MakePlaneMesh();
    EXPECT_EQ(GetMeshDescription(mesh), "Mesh asset path \"\" Mesh name \"Ground\"");
    EXPECT_EQ(GetMeshDescription(nullptr), "");
    GameObject* owner = MakeObject("Holder");
    // Instantiating makes a second mesh with its own name, which is why both are destroyed below.
    Mesh* instance = Mesh::GetInstantiatedMesh(mesh, *owner);
    ASSERT_NE(instance, mesh);
    EXPECT_EQ(GetMeshDescription(instance), "Scene hierarchy path \"Holder\", Mesh asset path \"\" Mesh name \"Ground Instance\"");
    DestroyAndFreeObject(instance);
    DestroyAndFreeObject(mesh);
}

// The blob reads back as the mesh it was cooked from, and the cooking parameters are what they were
// after a cook, a successful one or not.
TEST_F(MeshCookingTest, CookedBytesRoundTripAndParametersAreRestored)
{
    PhysicsKit::Cooking* cooking = PhysicsKit::GetCooking();
    ASSERT_NE(cooking, nullptr);
    PhysicsKit::CookingParams params;
    // Differs from the 0.5 passed to CreateKitMesh further down, so a value left behind by a cook
    // would show in the final check.
    params.skinWidth = 0.125f;
    params.targetPlatform = 0;
    cooking->setParams(params);

    Mesh* box = MakeBoxMesh();
    const std::vector<uint8_t> triangles = Cook(*box, false);
    ASSERT_FALSE(triangles.empty());
    auto* triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(FromBytes(triangles, false));
    ASSERT_NE(triangleMesh, nullptr);
    EXPECT_EQ(triangleMesh->getNbVertices(), 8u);
    EXPECT_EQ(triangleMesh->getNbTriangles(), 12u);
    // Six faces of two triangles make 12. None is dropped, so the last one still maps to itself.
    EXPECT_EQ(triangleMesh->getTrianglesRemap()[11], 11u);
    triangleMesh->release();

    const std::vector<uint8_t> convex = Cook(*box, true, true);
    auto* convexMesh = static_cast<PhysicsKit::ConvexMesh*>(FromBytes(convex, true));
    ASSERT_NE(convexMesh, nullptr);
    EXPECT_EQ(convexMesh->getNbVertices(), 8u);
    EXPECT_FLOAT_EQ(convexMesh->getMargin(), 0.125f); // the skin width in force, as the inflation
    // The margin is stored beside the hull and does not swell it: the volume stays 1. For a unit
    // cube the moment per unit mass is (1 + 1) / 12 = 1/6, and the off-diagonal entry is 0 by
    // symmetry.
    EXPECT_NEAR(convexMesh->getVolume(), 1.0f, 1e-5f);
    EXPECT_NEAR(convexMesh->getUnitInertia()[0], 1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(convexMesh->getUnitInertia()[1], 0.0f, 1e-5f);
    convexMesh->release();
    // The wrong kind is refused.
    EXPECT_EQ(FromBytes(convex, false), nullptr);

    // A degenerate triangle is dropped and the remap keeps the source order.
    Mesh* withSliver = MakeBoxMesh();
    // Triangles 0 and 2 repeat a corner and have no area. Triangles 1 and 3 survive as cooked
    // triangles 0 and 1, so the remap reads 1, 3.
    SetRawIndices(*withSliver, {0, 0, 1, 0, 2, 3, 1, 1, 1, 4, 5, 7}, kPrimitiveTriangles);
    auto* remapped = static_cast<PhysicsKit::TriangleMesh*>(FromBytes(Cook(*withSliver, false), false));
    ASSERT_NE(remapped, nullptr);
    ASSERT_EQ(remapped->getNbTriangles(), 2u);
    EXPECT_EQ(remapped->getTrianglesRemap()[0], 1u);
    EXPECT_EQ(remapped->getTrianglesRemap()[1], 3u);
    remapped->release();

    // Baking for the device platform: the parameters change for the cook only; a failure empties the bytes.
    dynamic_array<uint8_t> baked(MemoryLabel::Test);
    CookMeshToBytes(*box, false, false, true, baked);
    PhysicsKit::CookedMeshHeader header;
    ASSERT_GE(baked.size(), sizeof(header));
    // Copied out because a byte array gives no promise of the header's alignment; the size check
    // above keeps the copy inside the bytes.
    std::memcpy(&header, baked.data(), sizeof(header));
    EXPECT_EQ(header.targetPlatform, 2u);
    Mesh* flat = MakePlaneMesh();
    LogCapture log;
    // The array still holds the box's bytes here, so finding it empty shows that a failed cook
    // clears old output. A plane encloses no volume and gives no hull.
    CookMeshToBytes(*flat, true, false, true, baked);
    EXPECT_TRUE(baked.empty());
    EXPECT_EQ(log.CountContaining("Failed to create Convex Mesh from source mesh \"Ground\"."), 1u);
    EXPECT_EQ(CreateKitMesh(*flat, true, false, Matrix4x4f::identity, 0, 0.5f), nullptr);
    // By now a device bake has succeeded, another has failed, and a cook with skin width 0.5 has
    // failed; all three must have restored both values.
    EXPECT_EQ(cooking->getParams().targetPlatform, 0u);
    EXPECT_FLOAT_EQ(cooking->getParams().skinWidth, 0.125f);
    // Inflated, the flat hull becomes a solid.
    PhysicsKit::BaseMesh* inflated = CreateKitMesh(*flat, true, true, Matrix4x4f::identity, 0, 0.5f);
    ASSERT_NE(inflated, nullptr);
    EXPECT_FLOAT_EQ(static_cast<PhysicsKit::ConvexMesh*>(inflated)->getMargin(), 0.5f);
    inflated->release();

    DestroyAndFreeObject(box);
    DestroyAndFreeObject(withSliver);
    DestroyAndFreeObject(flat);
}

// Stored bytes are outside input: every cut, a count past the bytes, an index past the points, a
// non-finite point or another magic gives null and an error, never a read past the bytes.
TEST_F(MeshCookingTest, MalformedBytesAreRefused)
{
    Mesh* box = MakeBoxMesh();
    const std::vector<uint8_t> triangles = Cook(*box, false);
    const std::vector<uint8_t> convex = Cook(*box, true);
    LogCapture log;
    // Stops one short of the full size, which is valid. Each cut is its own allocation of exactly
    // that length, so a read past the end would leave the buffer instead of finding the remaining
    // bytes.
    for (size_t length = 0; length < triangles.size(); ++length)
    {
        const std::vector<uint8_t> cut(triangles.begin(), triangles.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(FromBytes(cut, false), nullptr) << length;
    }
    for (size_t length = 0; length < convex.size(); ++length)
    {
        const std::vector<uint8_t> cut(convex.begin(), convex.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(FromBytes(cut, true), nullptr) << length;
    }
    // Takes the blob by value, so every case starts from good bytes with one 32-bit value
    // replaced.
    const auto patched = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        return bytes;
    };
    const size_t points = sizeof(PhysicsKit::CookedMeshHeader);
    // The box's eight points follow the header, and the triangle indices follow the points.
    const size_t firstIndex = points + 8 * sizeof(Vector3f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    EXPECT_EQ(FromBytes(patched(triangles, 0, 0x12345678u), false), nullptr);
    EXPECT_EQ(FromBytes(patched(triangles, offsetof(PhysicsKit::CookedMeshHeader, triangleCount), 0x00FFFFFFu), false), nullptr);
    // With this count the byte size of the points no longer fits in 32 bits, so a size check done
    // in that width would wrap.
    EXPECT_EQ(FromBytes(patched(triangles, offsetof(PhysicsKit::CookedMeshHeader, pointCount), 0xFFFFFFFFu), false), nullptr);
    // The box has points 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(FromBytes(patched(triangles, firstIndex, 0x00000008u), false), nullptr);
    EXPECT_EQ(FromBytes(patched(triangles, points, nanBits), false), nullptr);
    // One more than the 256 points a hull may have.
    EXPECT_EQ(FromBytes(patched(convex, offsetof(PhysicsKit::CookedMeshHeader, pointCount), 257u), true), nullptr);
    // A lower bound, because the cut blobs report to the same log.
    EXPECT_GE(log.CountContaining("cooked mesh:"), 6u);
    DestroyAndFreeObject(box);
}

// More hull points than the limit are reduced to at most 256 that still span the shape.
TEST_F(MeshCookingTest, ConvexHullKeepsAtMostTheVertexLimit)
{
    Mesh* ball = NewObject<Mesh>();
    std::vector<Vector3f> positions;
    std::vector<int32_t> indices;
    const int rings = 24, segments = 32;
    // Rings 1 to 23 of 32 points give 736 points, well over the limit. The poles are left out, so
    // the highest ring lies at cos(π/24), about 0.991.
    for (int r = 1; r < rings; ++r)
    {
        const float theta = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s < segments; ++s)
        {
            const float phi = 6.2831853f * float(s) / float(segments);
            positions.push_back(Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    // Runs of three neighbouring points reach every vertex without forming a proper sphere
    // surface, which is enough for a hull built from the points.
    for (size_t i = 0; i + 2 < positions.size(); ++i)
        indices.insert(indices.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
    ASSERT_TRUE(ball->SetVertices(positions.data(), uint32_t(positions.size())));
    ASSERT_TRUE(ball->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0));
    auto* hull = static_cast<PhysicsKit::ConvexMesh*>(CreateKitMesh(*ball, true, false, Matrix4x4f::identity, 0, 0.0f));
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), PhysicsKit::kConvexVertexLimit);
    // Guards against a reduction that meets the limit by throwing most of the shape away.
    EXPECT_GE(hull->getNbVertices(), 100u);
    Vector3f min, max;
    hull->getLocalBounds(min, max);
    EXPECT_GT(max.y, 0.95f);
    EXPECT_LT(min.x, -0.95f);
    hull->release();
    DestroyAndFreeObject(ball);
}
