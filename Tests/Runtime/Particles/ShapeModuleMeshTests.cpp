// Emission from a mesh: the triangle table (submeshes, topologies, bad indices), the three
// placements measured over many particles, normal offset and scale, colour sources, the skinned
// source against its bake, the renderer's emitter transform, and sources that go away mid-use.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Both the capacity of the system and the default size of one emit. With 4000 draws the standard
// deviation of a measured share of one half is about 0.008, so the 0.03 allowed in the placement
// test is nearly four deviations wide; a smaller count would need a looser bound.
constexpr int kParticles = 4000;
constexpr float kTolerance = 1e-4f;

// Two triangles in z = 0: the big one (area 3) left of x = 5, the small one (area 1) right of it.
const std::vector<Vector3f> kTwoTriangles = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {12, 0, 0}, {10, 1, 0}};
const std::vector<int32_t> kTwoTriangleIndices = {0, 1, 2, 3, 4, 5};

// An aggregate, so a braced index list alone makes a triangle list and a second value overrides
// the topology.
struct SubMeshSpec
{
    std::vector<int32_t> indices;
    int32_t topology = kPrimitiveTriangles;
};

// Holds one particle system whose shape module emits from a mesh. A test builds a source with the
// Make helpers, points the module at it and calls OnAfterLoad, then reads either the triangle
// table or the particles that EmitAll copies out.
class ShapeModuleMeshTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        system->GetInitialModule().maxNumParticles = kParticles;
        // At speed 1 a particle's start velocity equals its emission direction, which lets the
        // normals test read the direction straight from the velocity.
        SetConstant(system->GetInitialModule().startSpeed, 1.0f);
        // Particles must not expire between frames in the update job test, which treats everything
        // past the old particle count as newly emitted.
        SetConstant(system->GetInitialModule().startLifetime, 10.0f);
        shape().enabled = true;
        shape().type = kParticleShapeMeshAsset;
    }
    void TearDown() override
    {
        // Several tests destroy their mesh or renderer themselves. Looking each object up by ID
        // skips those, where a stored pointer would dangle.
        for (int32_t id : objects)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        ParticleSystemTest::TearDown();
    }

    ShapeModule& shape() { return system->GetShapeModule(); }

    // Submesh s takes the s-th spec, with its indices used as they are (base vertex 0). A refused
    // vertex or index upload fails the test here rather than later as a puzzling table.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<SubMeshSpec>& submeshes)
    {
        Mesh* mesh = NewObject<Mesh>();
        objects.push_back(mesh->GetInstanceID());
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        // The submeshes have to exist before SetIndices can address them by number.
        mesh->SetSubMeshCount(int(submeshes.size()), false);
        for (size_t s = 0; s < submeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndices(submeshes[s].indices.data(), uint32_t(submeshes[s].indices.size()), int(s), submeshes[s].topology, 0));
        return mesh;
    }
    Mesh* MakeTwoTriangles() { return MakeMesh(kTwoTriangles, {{kTwoTriangleIndices}}); }

    // Everything that shapes the table, such as the material index settings, must be set before
    // this call: OnAfterLoad resolves the mesh and builds the table, and callers read the result
    // at once.
    void UseMeshAsset(Mesh* mesh)
    {
        shape().type = kParticleShapeMeshAsset;
        shape().mesh = PPtr<Mesh>(mesh);
        system->OnAfterLoad(0);
    }

    // Only the GameObject is recorded for cleanup, as its components are destroyed along with it.
    GameObject* MakeObject(const char* name, std::initializer_list<const char*> components)
    {
        GameObject* object = CreateGameObject(name, components);
        objects.push_back(object->GetInstanceID());
        return object;
    }
    // With a null material the renderer's material slots are left untouched, which is the "no
    // material" case of the colour test.
    MeshRenderer* MakeMeshRenderer(Mesh* mesh, Material* material)
    {
        GameObject* object = MakeObject("Source", {"Transform", "MeshFilter", "MeshRenderer"});
        object->GetComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        auto* renderer = object->GetComponent<MeshRenderer>();
        if (material != nullptr)
        {
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
        }
        return renderer;
    }
    Material* MakeMaterial()
    {
        Material* material = NewObject<Material>();
        objects.push_back(material->GetInstanceID());
        return material;
    }

    // The two triangles skinned: vertices 0-2 follow a bone at the origin, 3-5 one raised to y = 5;
    // one blend shape at half weight lifts vertex 1 by 2 along z.
    SkinnedMeshRenderer* MakeSkinnedRenderer()
    {
        Mesh* mesh = MakeTwoTriangles();
        std::vector<BoneWeights4> weights(kTwoTriangles.size());
        for (size_t v = 0; v < weights.size(); ++v)
        {
            weights[v].weight[0] = 1.0f;
            // Each vertex follows a single bone with full weight, so its skinned position is that
            // bone's transform of the vertex and nothing is blended between bones.
            weights[v].boneIndex[0] = v < 3 ? 0 : 1;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), uint32_t(weights.size())));
        // Identity bind poses mean a bone's position is added to its vertices directly: vertex 4
        // at (12, 0, 0) ends at (12, 5, 0).
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
        mesh->SetBindPoses(poses, 2);
        BlendShapeData& shapes = mesh->GetBlendShapeData();
        // The delta is (0, 0, 4) at the full weight of 100 set below. The renderer's weight of 50
        // applies half of it, so vertex 1 moves from (3, 0, 0) to (3, 0, 2).
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 4), Vector3f::zero, Vector3f::zero, 1});
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.frameIndex = 0;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);

        GameObject* object = MakeObject("Skinned", {"Transform", "SkinnedMeshRenderer"});
        auto* renderer = object->GetComponent<SkinnedMeshRenderer>();
        dynamic_array<PPtr<Transform>> bones(MemoryLabel::Test);
        // The order matters: the bone indices in the weights refer to positions in this list, 0
        // for the bone at the origin and 1 for the raised one.
        for (const Vector3f& at : {Vector3f(0, 0, 0), Vector3f(0, 5, 0)})
        {
            GameObject* bone = MakeObject("Bone", {"Transform"});
            bone->FindTransform()->SetPosition(at);
            bones.push_back(PPtr<Transform>(bone->FindTransform()));
        }
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetBones(bones);
        renderer->SetQuality(4);
        renderer->SetBlendShapeWeight(0, 50.0f);
        shape().type = kParticleShapeSkinnedMeshRenderer;
        shape().skinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(renderer);
        // Vertex placement puts particles exactly on skinned vertices, so they can be compared
        // with known points instead of with a surface.
        shape().placementMode = VertexPlacement;
        system->OnAfterLoad(0);
        return renderer;
    }

    // Every particle of one immediate emit.
    struct Start
    {
        Vector3f p;
        Vector3f v;
        ColorRGBA32 c;
    };
    // Copies position, velocity and colour out of the storage, so a result stays usable after
    // later emits. Callers that loop over it check that it is not empty where an empty result
    // would let the loop pass unnoticed.
    std::vector<Start> EmitAll(int count = kParticles)
    {
        // Emptying the storage keeps earlier particles out of the result and frees the whole
        // capacity; a second full emit would otherwise find no room.
        system->GetStorage().Resize(0);
        system->Emit(count);
        const ParticleStorage& storage = system->GetStorage();
        std::vector<Start> starts;
        for (int i = 0; i < storage.Count(); ++i)
            starts.push_back({Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]),
                              Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]), storage.color[i]});
        return starts;
    }

    // Areas come back in record order, so comparing them with a list also checks the sorting.
    std::vector<float> TableAreas() const
    {
        const MeshTriangleTable& table = system->GetShapeModule().GetTriangleTable();
        std::vector<float> areas;
        for (int i = 0; i < table.count; ++i)
            areas.push_back(table.records[size_t(i)].area);
        return areas;
    }

    ParticleSystem* system = nullptr;
    // Instance IDs rather than pointers, because a test may free an object before TearDown reaches
    // it.
    std::vector<int32_t> objects;
};

// Barycentric weights of p in the triangle (a, b, c) of the z = 0 plane.
Vector3f Barycentric(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Twice the signed area of the triangle, so it must not be degenerate. For the big triangle it
    // is (0 - 2) * 0 + (0 - 3) * (0 - 2) = 6, twice its area of 3. The z of p is ignored, so
    // callers that care check it separately.
    const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    const float w0 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
    const float w1 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}

bool OnTriangle(const Vector3f& w)
{
    // The weights sum to 1 by construction, so checking that none is negative also keeps each from
    // exceeding 1.
    return w.x >= -kTolerance && w.y >= -kTolerance && w.z >= -kTolerance;
}

bool OnPerimeter(const Vector3f& w)
{
    // A point lies on an edge when the weight of the opposite corner is zero, so one vanishing
    // weight is enough.
    return OnTriangle(w) && std::min({w.x, w.y, w.z}) <= kTolerance;
}

// Which of the two triangles a point lies in, as barycentric weights of that triangle.
Vector3f WeightsInTwoTriangles(const Vector3f& p)
{
    // The big triangle ends at x = 3 and the small one starts at x = 10, so any split between them
    // works. Points from a scaled or moved source have to be brought back to mesh space first.
    const size_t base = p.x < 5.0f ? 0 : 3;
    return Barycentric(p, kTwoTriangles[base], kTwoTriangles[base + 1], kTwoTriangles[base + 2]);
}

bool SameColor(const ColorRGBA32& a, const ColorRGBA32& b)
{
    // Compares all four channels at once, alpha included.
    return a.GetUInt32() == b.GetUInt32();
}
} // namespace

// --- The triangle table ---

TEST_F(ShapeModuleMeshTests, TheTableHoldsTheChosenSubmeshesTrianglesLargestFirst)
{
    // Submesh 0: a list of areas 3 and 1; 1: a strip (3 4 5 5 6 7) of areas 1 and 4 around two
    // degenerates; 2: one triangle of area 14.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {12, 0, 0}, {10, 1, 0}, {10, 3, 0}, {14, 1, 0}};
    // The strip's windows are (3 4 5), (4 5 5), (5 5 6) and (5 6 7). The middle two repeat a
    // vertex, have no area and must not appear in the table, which leaves areas 1 and 4.
    Mesh* mesh = MakeMesh(positions, {{{0, 1, 2, 3, 4, 5}}, {{3, 4, 5, 5, 6, 7}, kPrimitiveTriangleStrip}, {{0, 2, 7}}});
    struct Case
    {
        bool useIndex;
        int index;
        std::vector<float> areas;
        // The module writes the clamped index back into its own property, so 9 becomes 2 and -3
        // becomes 0.
        int clampedIndex;
    };
    const Case cases[] = {
        {false, 0, {14, 4, 3, 1, 1}, 0},
        {true, 0, {3, 1}, 0},
        {true, 1, {4, 1}, 1},
        {true, 2, {14}, 2},
        {true, 9, {14}, 2}, // past the submeshes: the last one
        {true, -3, {3, 1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "useIndex " << c.useIndex << " index " << c.index);
        // Set before the mesh is used, because the table is built from these values during the
        // load.
        shape().useMeshMaterialIndex = c.useIndex;
        shape().meshMaterialIndex = c.index;
        UseMeshAsset(mesh);
        EXPECT_EQ(shape().meshMaterialIndex, c.clampedIndex);
        const std::vector<float> areas = TableAreas();
        ASSERT_EQ(areas.size(), c.areas.size());
        // Summed from the expected areas, for example 14 + 4 + 3 + 1 + 1 = 23 with all submeshes,
        // so the stored total is checked independently of the records.
        float total = 0.0f;
        for (size_t i = 0; i < areas.size(); ++i)
        {
            EXPECT_NEAR(areas[i], c.areas[i], kTolerance);
            total += c.areas[i];
        }
        EXPECT_NEAR(shape().GetTriangleTable().totalArea, total, kTolerance);
    }

    // The odd strip triangle (5 6 7) keeps the strip's facing with its first two corners swapped.
    shape().useMeshMaterialIndex = true;
    shape().meshMaterialIndex = 1;
    UseMeshAsset(mesh);
    // Record 0 is the largest triangle, here the odd one with area 4 ahead of the even one with
    // area 1.
    const MeshTriangleRecord& odd = shape().GetTriangleTable().records[0];
    EXPECT_EQ(odd.first, 6);
    EXPECT_EQ(odd.second, 5);
    EXPECT_EQ(odd.third, 7);
}

TEST_F(ShapeModuleMeshTests, ATopologyOtherThanTrianglesForgetsTheMeshWhileItsSubmeshTakesPart)
{
    struct Case
    {
        int32_t topology;
        bool onlyTriangles; // the material index leaves the odd submesh out
        bool resolved;
        int triangles;
    };
    const Case cases[] = {
        {kPrimitiveLines, false, false, 0},
        {kPrimitiveQuads, false, false, 0},
        {kPrimitiveLines, true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "topology " << c.topology << " only triangles " << c.onlyTriangles);
        // Submesh 0 is a valid triangle list in every case; four indices make whole primitives for
        // both lines (two) and quads (one), so only the topology can be the ground for refusal.
        Mesh* mesh = MakeMesh(kTwoTriangles, {{kTwoTriangleIndices}, {{0, 1, 2, 3}, c.topology}});
        shape().useMeshMaterialIndex = c.onlyTriangles;
        shape().meshMaterialIndex = 0;
        UseMeshAsset(mesh);
        EXPECT_EQ(shape().GetResolvedMesh() != nullptr, c.resolved);
        EXPECT_EQ(shape().GetTriangleTable().count, c.triangles);
        // Each emit resolves again and drops the mesh again: the particles stay at the emitter.
        for (const Start& s : EmitAll(8))
            EXPECT_EQ(s.p == Vector3f(0, 0, 0), !c.resolved);
        EXPECT_EQ(shape().GetResolvedMesh() != nullptr, c.resolved);
    }
}

TEST_F(ShapeModuleMeshTests, IndicesPastTheVerticesAreRefusedWithOneWarningAndNothingIsRead)
{
    Mesh* mesh = MakeTwoTriangles();
    // Past the scripting checks: the stored indices name vertex 40 of six.
    const uint16_t bad[6] = {0, 1, 40, 3, 4, 5};
    mesh->SetIndexData(0, 6, bad, kPrimitiveTriangles, Mesh::kIndices16Bit);
    // The capture has to exist before the mesh is used, since the warning comes while the table is
    // being built.
    LogCapture log;
    UseMeshAsset(mesh);
    EXPECT_EQ(log.CountContaining("beyond its 6 vertices", kLogTypeWarning), 1u);
    // One bad index empties the whole table: the second triangle (3 4 5) is valid by itself and is
    // still left out.
    EXPECT_EQ(shape().GetTriangleTable().count, 0);
    for (const Start& s : EmitAll(16))
        EXPECT_EQ(s.p, Vector3f(0, 0, 0));
    // The mesh stays resolved with its empty table: later updates warn no more.
    EXPECT_EQ(shape().GetResolvedMesh(), mesh);
    // A second emit over the same refused mesh, to show that the warning count stays at one.
    EmitAll(16);
    EXPECT_EQ(log.CountContaining("beyond its", kLogTypeWarning), 1u);
}

TEST_F(ShapeModuleMeshTests, TheMeshsChangeMessageRebuildsTheTable)
{
    Mesh* mesh = MakeTwoTriangles();
    UseMeshAsset(mesh);
    ASSERT_EQ(shape().GetTriangleTable().count, 2);
    const int32_t one[3] = {3, 4, 5};
    // No OnAfterLoad follows, so the new count checked next can only come from the module reacting
    // to the mesh's change.
    ASSERT_TRUE(mesh->SetIndices(one, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(shape().GetTriangleTable().count, 1);
    // The remaining triangle starts at x = 10. A stale table would still send about half or more
    // of the particles to the big one left of x = 5.
    for (const Start& s : EmitAll(64))
        EXPECT_GT(s.p.x, 5.0f);
}

TEST_F(ShapeModuleMeshTests, TheAreaSearchPicksWhatAWalkOverTheRecordsPicks)
{
    MeshTriangleTable table;
    // The running sums are 5, 7, 9, 9.5, 9.5 and 9.75. A target of 9.5 belongs to record 3 and 9.6
    // to record 5, so the record without area is never picked; a target right on a sum stays with
    // the earlier record.
    const float areas[] = {5.0f, 2.0f, 2.0f, 0.5f, 0.0f, 0.25f};
    float running = 0.0f;
    for (float a : areas)
    {
        // The colour and corner indices are fillers; the search depends on the areas only.
        table.records.push_back(MeshTriangleRecord{ColorRGBA32::white, a, 0, 1, 2});
        running += a;
        table.runningAreas.push_back(running);
    }
    table.count = int(std::size(areas));
    table.totalArea = running;
    for (float target : {0.0f, 1e-6f, 5.0f, 5.0001f, 7.0f, 9.0f, 9.5f, 9.6f, 9.75f, running, running + 1.0f})
    {
        // Starting from the last record covers a target above the total, such as running + 1,
        // which no sum reaches.
        int walk = table.count - 1;
        float sum = 0.0f;
        for (int i = 0; i < table.count; ++i)
        {
            sum += table.records[size_t(i)].area;
            if (sum >= target)
            {
                walk = i;
                break;
            }
        }
        EXPECT_EQ(table.Find(target), walk) << "target " << target;
    }
}

// --- Placements ---

TEST_F(ShapeModuleMeshTests, EachPlacementPutsParticlesOnItsPartOfTheTrianglesInItsShares)
{
    struct Case
    {
        int mode;
        // Vertex placement draws vertices evenly and each triangle has three of the six, giving
        // one half. Edge and triangle placement weigh by area, giving 3 / (3 + 1) = 0.75.
        float bigShare; // of the triangle with three quarters of the area
        bool (*onGeometry)(const Vector3f& weights);
    };
    const Case cases[] = {
        {VertexPlacement, 0.5f, [](const Vector3f& w) { return std::max({w.x, w.y, w.z}) >= 1.0f - kTolerance; }},
        {EdgePlacement, 0.75f, &OnPerimeter},
        {TrianglePlacement, 0.75f, &OnTriangle},
    };
    UseMeshAsset(MakeTwoTriangles());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // The mode is read at emission, so the table built once before the loop serves all three
        // modes.
        shape().placementMode = c.mode;
        // Misplaced particles are counted rather than checked one by one, so a broken placement
        // gives one failure per mode instead of thousands.
        int big = 0, off = 0;
        const std::vector<Start> starts = EmitAll();
        ASSERT_EQ(starts.size(), size_t(kParticles));
        for (const Start& s : starts)
        {
            big += s.p.x < 5.0f ? 1 : 0;
            off += c.onGeometry(WeightsInTwoTriangles(s.p)) && s.p.z == 0.0f ? 0 : 1;
        }
        EXPECT_EQ(off, 0);
        EXPECT_NEAR(float(big) / kParticles, c.bigShare, 0.03f);
    }
}

TEST_F(ShapeModuleMeshTests, NormalsGiveTheDirectionAndTheOffsetScaleAndOffsetMoveThePoints)
{
    Mesh* mesh = MakeTwoTriangles();
    const std::vector<Vector3f> normals(kTwoTriangles.size(), Vector3f(0, 0, 1));
    UseMeshAsset(mesh);
    shape().placementMode = TrianglePlacement;
    // Scale and offset take effect at the next emit without another load. The checks below halve x
    // and y to get back to mesh space before choosing a triangle.
    shape().meshScale = 2.0f;
    shape().meshNormalOffset = 0.5f;

    // Without normals the offset does nothing and the direction falls back to +x.
    for (const Start& s : EmitAll(64))
    {
        EXPECT_EQ(s.p.z, 0.0f);
        EXPECT_TRUE(OnTriangle(WeightsInTwoTriangles(s.p * 0.5f)));
        // The direction is +x and the start speed 1, hence a velocity of 1 along x.
        EXPECT_NEAR(s.v.x, 1.0f, kTolerance);
    }
    ASSERT_TRUE(mesh->SetNormals(normals.data(), uint32_t(normals.size())));
    for (const Start& s : EmitAll(64))
    {
        // The offset is added after scaling: with a scale of 2 the points lie at z = 0.5, not at
        // 1.
        EXPECT_NEAR(s.p.z, 0.5f, kTolerance);
        EXPECT_TRUE(OnTriangle(WeightsInTwoTriangles(Vector3f(s.p.x, s.p.y, 0.0f) * 0.5f)));
        EXPECT_NEAR(s.v.z, 1.0f, kTolerance);
    }
}

// --- Colours ---

TEST_F(ShapeModuleMeshTests, ParticlesTakeTheMeshsOrTheMaterialsColour)
{
    enum VertexColors
    {
        kNoColors,
        kByteColors,
        kFloatColors
    };
    enum Tint
    {
        kNoMaterial,
        kTintOnly,
        kColorAndTint
    };
    struct Case
    {
        const char* name;
        int type;
        VertexColors colors;
        Tint tint;
        bool useMeshColors;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 bytes(200, 100, 50, 255);
    const ColorRGBA32 white = ColorRGBA32::white;
    // The rows fix the precedence: vertex colours first, then the material's _Color, then its
    // _TintColor, and white when none applies or colours are switched off.
    const Case cases[] = {
        {"asset, byte colours", kParticleShapeMeshAsset, kByteColors, kNoMaterial, true, bytes},
        {"asset, float colours", kParticleShapeMeshAsset, kFloatColors, kNoMaterial, true, ColorRGBA32(0, 255, 128, 255)},
        {"asset, colours off", kParticleShapeMeshAsset, kByteColors, kNoMaterial, false, white},
        {"asset, no colours", kParticleShapeMeshAsset, kNoColors, kNoMaterial, true, white},
        {"renderer, tint only", kParticleShapeMeshRenderer, kNoColors, kTintOnly, true, ColorRGBA32(255, 0, 0, 255)},
        {"renderer, colour before tint", kParticleShapeMeshRenderer, kNoColors, kColorAndTint, true, ColorRGBA32(0, 0, 255, 255)},
        {"renderer, vertex colours win", kParticleShapeMeshRenderer, kByteColors, kTintOnly, true, bytes},
        {"renderer, colours off", kParticleShapeMeshRenderer, kNoColors, kTintOnly, false, white},
        {"renderer, no material", kParticleShapeMeshRenderer, kNoColors, kNoMaterial, true, white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeTwoTriangles();
        if (c.colors == kByteColors)
        {
            const std::vector<ColorRGBA32> colors(kTwoTriangles.size(), bytes);
            ASSERT_TRUE(mesh->SetColors32(colors.data(), uint32_t(colors.size())));
        }
        else if (c.colors == kFloatColors)
        {
            // The green and blue values show the conversion to bytes: 1.0 becomes 255, and 0.5 *
            // 255 = 127.5 rounds up to 128.
            const std::vector<ColorRGBAf> colors(kTwoTriangles.size(), ColorRGBAf(0.0f, 1.0f, 0.5f, 1.0f));
            ASSERT_TRUE(mesh->SetColors(colors.data(), uint32_t(colors.size())));
        }
        Material* material = nullptr;
        if (c.tint != kNoMaterial)
        {
            material = MakeMaterial();
            // The tint is set on every material made here, so when _Color is added in blue, a blue
            // particle proves that it wins over the red tint.
            material->SetColor(ShaderPropertyID("_TintColor"), ColorRGBAf(1, 0, 0, 1));
            if (c.tint == kColorAndTint)
                material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(0, 0, 1, 1));
        }
        shape().useMeshColors = c.useMeshColors;
        // On a vertex the colour is that corner's own and can be compared exactly; inside a
        // triangle the mixing may lose a step or two.
        shape().placementMode = VertexPlacement;
        if (c.type == kParticleShapeMeshRenderer)
        {
            shape().type = kParticleShapeMeshRenderer;
            shape().meshRenderer = PPtr<MeshRenderer>(MakeMeshRenderer(mesh, material));
            system->OnAfterLoad(0);
        }
        else
            UseMeshAsset(mesh);
        const std::vector<Start> starts = EmitAll(32);
        // Without particles the loop below would check nothing and the case would pass.
        ASSERT_FALSE(starts.empty());
        for (const Start& s : starts)
            EXPECT_TRUE(SameColor(s.c, c.expected)) << int(s.c.r) << " " << int(s.c.g) << " " << int(s.c.b) << " " << int(s.c.a);
    }
}

TEST_F(ShapeModuleMeshTests, APointInsideATriangleMixesItsCornersColoursByItsWeights)
{
    Mesh* mesh = MakeTwoTriangles();
    // Each corner is pure red, green or blue, so every colour channel of a particle directly shows
    // the weight of one corner.
    const std::vector<ColorRGBA32> colors = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    ASSERT_TRUE(mesh->SetColors32(colors.data(), uint32_t(colors.size())));
    UseMeshAsset(mesh);
    for (int mode : {EdgePlacement, TrianglePlacement})
    {
        shape().placementMode = mode;
        for (const Start& s : EmitAll(256))
        {
            const Vector3f w = WeightsInTwoTriangles(s.p);
            // Each corner weighs floor(w·255)/255 of its colour, rounded: at most two steps low.
            EXPECT_NEAR(s.c.r, 255.0f * w.x, 2.0f);
            EXPECT_NEAR(s.c.g, 255.0f * w.y, 2.0f);
            EXPECT_NEAR(s.c.b, 255.0f * w.z, 2.0f);
            // All corners are opaque, yet rounding the weights down loses some alpha: weights 0.5,
            // 0.3 and 0.2 become 127 + 76 + 51 = 254 of 255. The bound leaves room for this and
            // for rounding the products.
            EXPECT_GE(s.c.a, 252);
        }
    }
}

// --- The renderer sources ---

TEST_F(ShapeModuleMeshTests, ARendererSourceEmitsInTheRenderersSpaceWithItsWholeScale)
{
    // In world space the stored positions include the emitter's transform, which is what this test
    // measures.
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    system->GetSettings().scalingMode = kParticleScalingShape;
    MeshRenderer* renderer = MakeMeshRenderer(MakeTwoTriangles(), nullptr);
    Transform* source = renderer->GetGameObjectPtr()->FindTransform();
    source->SetPosition(Vector3f(100, 0, 0));
    source->SetLocalScale(Vector3f(2, 2, 2));
    shape().type = kParticleShapeMeshRenderer;
    shape().placementMode = VertexPlacement;
    shape().meshRenderer = PPtr<MeshRenderer>(renderer);
    system->OnAfterLoad(0);
    for (const Start& s : EmitAll(64))
    {
        // Undoes the renderer's transform: vertex (3, 0, 0) is emitted at 100 + 2 * 3 = 106 and
        // comes back as 3.
        const Vector3f local = (s.p - Vector3f(100, 0, 0)) * 0.5f;
        EXPECT_TRUE(OnTriangle(WeightsInTwoTriangles(local)));
        EXPECT_NEAR(local.z, 0.0f, kTolerance);
    }

    // Gone: the system's own transform stands in with its whole scale too, and particles stay at it.
    Transform* own = system->GetGameObjectPtr()->FindTransform();
    // The system's own transform is moved away from both the origin and the renderer, so the
    // positions below show which transform was used.
    own->SetPosition(Vector3f(0, 7, 0));
    own->SetLocalScale(Vector3f(3, 3, 3));
    DestroyObjectChecked(renderer->GetGameObjectPtr(), true);
    const std::vector<Start> starts = EmitAll(16);
    ASSERT_FALSE(starts.empty());
    for (const Start& s : starts)
        EXPECT_EQ(s.p, Vector3f(0, 7, 0));
    Matrix4x4f emitterMatrix;
    Matrix3x3f emitterRotation;
    Vector3f emitterScale, particleScale;
    // Particles at the emitter's centre cannot reveal its scale, since scaling the centre leaves
    // it in place, so the transform is computed and inspected directly.
    system->ComputeEmitterTransform(*own, emitterMatrix, emitterRotation, emitterScale, particleScale);
    EXPECT_NEAR(emitterMatrix.GetAxisX().x, 3.0f, kTolerance);
    // The scale of 3 sits wholly in the matrix; the separate emitter scale stays at 1 so that it
    // is not applied twice.
    EXPECT_EQ(emitterScale, Vector3f(1, 1, 1));
}

TEST_F(ShapeModuleMeshTests, ASkinnedSourceEmitsFromTheSkinnedAndBlendedSurfaceItsBakeShows)
{
    SkinnedMeshRenderer* renderer = MakeSkinnedRenderer();

    Mesh* baked = NewObject<Mesh>();
    objects.push_back(baked->GetInstanceID());
    renderer->BakeMesh(*baked);
    std::vector<Vector3f> expected(baked->GetVertexCount());
    baked->ExtractVertexArray(expected.data());
    ASSERT_EQ(expected.size(), kTwoTriangles.size());
    // These two checks make sure the bake itself shows both effects, the blend shape on vertex 1
    // and the raised bone on vertex 4. Otherwise an unskinned bake could agree with an unskinned
    // emission.
    ASSERT_NEAR(expected[1].z, 2.0f, kTolerance);
    ASSERT_NEAR(expected[4].y, 5.0f, kTolerance);

    // Vertices are drawn at random, so each particle is matched to its nearest baked vertex, and
    // the hits show that every vertex was used. With 256 even draws over six vertices, missing one
    // by chance is practically impossible.
    std::vector<int> hits(expected.size(), 0);
    for (const Start& s : EmitAll(256))
    {
        size_t nearest = 0;
        for (size_t v = 1; v < expected.size(); ++v)
            if (Magnitude(s.p - expected[v]) < Magnitude(s.p - expected[nearest]))
                nearest = v;
        EXPECT_NEAR(Magnitude(s.p - expected[nearest]), 0.0f, kTolerance);
        ++hits[nearest];
    }
    for (size_t v = 0; v < hits.size(); ++v)
        EXPECT_GT(hits[v], 0) << "vertex " << v;
    // The pose lives only as long as the emit.
    EXPECT_FALSE(shape().GetSkinningSnapshot().IsHeld());
}

// --- Sources that go away ---

TEST_F(ShapeModuleMeshTests, AMeshDeletedWhileHeldIsDroppedAtOnceAndItsDataLivesUntilTheRelease)
{
    Mesh* mesh = MakeTwoTriangles();
    UseMeshAsset(mesh);
    // Acquired by hand so that the mesh can be deleted between the acquisition and the release,
    // steps an ordinary emit performs together.
    shape().AcquireMeshData(Matrix4x4f::identity);
    const SharedMeshData* held = shape().GetAcquiredMeshData();
    ASSERT_NE(held, nullptr);
    // Taken as a starting value because the number of other holders does not matter here; only the
    // drop by one is checked.
    const int references = held->GetRefCount();

    // Gives up the mesh's own reference to the data. The ID recorded for cleanup then finds no
    // object, so TearDown skips it.
    DestroyAndFreeObject(mesh);
    EXPECT_EQ(shape().GetResolvedMesh(), nullptr);
    // Ours is now the only reference, and the vertices are still there to read.
    EXPECT_EQ(shape().GetAcquiredMeshData(), held);
    EXPECT_EQ(held->GetRefCount(), references - 1);
    EXPECT_EQ(held->GetVertexCount(), kTwoTriangles.size());
    // An emit with the data held but no mesh leaves the particles at the emitter.
    for (const Start& s : EmitAll(16))
        EXPECT_EQ(s.p, Vector3f(0, 0, 0));
    // Drops the last reference, so the raw pointer taken above must not be read after this call.
    shape().ReleaseMeshData();
    EXPECT_EQ(shape().GetAcquiredMeshData(), nullptr);
    for (const Start& s : EmitAll(16))
        EXPECT_EQ(s.p, Vector3f(0, 0, 0));
}

TEST_F(ShapeModuleMeshTests, ASkinnedRendererDestroyedWhileHeldLeavesItsPoseUntilTheRelease)
{
    SkinnedMeshRenderer* renderer = MakeSkinnedRenderer();
    // The pose has to be captured before the renderer is destroyed, as it is computed from the
    // renderer's bones.
    shape().AcquireMeshData(Matrix4x4f::identity);
    ASSERT_TRUE(shape().GetSkinningSnapshot().HasBones());
    DestroyObjectChecked(renderer->GetGameObjectPtr(), true);
    // The pose and the mesh data taken before stay for this emit: vertices 3-5 still on the raised bone.
    bool raised = false;
    // Half of the vertices sit on the raised bone at y = 5 or 6, while the others reach y = 2 at
    // most. Among 64 particles at least one raised vertex is practically certain.
    for (const Start& s : EmitAll(64))
        raised = raised || s.p.y >= 5.0f - kTolerance;
    EXPECT_TRUE(raised);
    shape().ReleaseMeshData();
    EXPECT_FALSE(shape().GetSkinningSnapshot().IsHeld());
    // The next acquisition finds the renderer gone: no mesh, the particles stay at the emitter.
    for (const Start& s : EmitAll(16))
        EXPECT_EQ(s.p, Vector3f(0, 0, 0));
    EXPECT_EQ(shape().GetResolvedMesh(), nullptr);
}

TEST_F(ShapeModuleMeshTests, AMeshDeletedDuringAnUpdateJobWaitsForTheJob)
{
    Mesh* mesh = MakeTwoTriangles();
    UseMeshAsset(mesh);
    shape().placementMode = TrianglePlacement;
    // A high rate makes sure every frame emits, while the total has to stay below the capacity of
    // 4000: a full system could not grow, and the last count check would fail.
    SetConstant(system->GetEmissionModule().rateOverTime, 6000.0f);
    system->Play(true);
    PlayFrames(2);
    ASSERT_GT(system->GetStorage().Count(), 0);
    // The jobs of this frame are in flight when the mesh goes; its handler ends them first.
    clock.Advance(kFrame);
    // Update and FinishUpdate are called separately instead of through PlayFrames, to leave a gap
    // in which the mesh can be deleted while the jobs run.
    manager->Update();
    DestroyAndFreeObject(mesh);
    EXPECT_EQ(shape().GetResolvedMesh(), nullptr);
    // Checked before FinishUpdate, so the acquired data must already have been released by the
    // deletion itself.
    EXPECT_EQ(shape().GetAcquiredMeshData(), nullptr);
    manager->FinishUpdate();
    // Taken after the interrupted frame has finished. Particles from this index on belong to the
    // next frame, when the mesh is gone; earlier ones may still lie on the triangles.
    const int before = system->GetStorage().Count();
    PlayFrames(1);
    const ParticleStorage& storage = system->GetStorage();
    // Makes sure there are new particles to check; without them the loop below would be empty.
    ASSERT_GT(storage.Count(), before);
    // The frame after emits at the emitter, unmoved by the shape: only the start velocity (+z) carries them.
    for (int i = before; i < storage.Count(); ++i)
    {
        EXPECT_EQ(storage.positionX[i], 0.0f);
        EXPECT_EQ(storage.positionY[i], 0.0f);
    }
}
