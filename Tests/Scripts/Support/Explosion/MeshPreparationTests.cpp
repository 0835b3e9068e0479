/*
 * Checks what Prepare computes from a source mesh, before anything is spawned. In combined mode
 * the result is one start mesh with six vertices per triangle, three for the front and three for
 * the back; in fragment mode it is one six-vertex mesh and one rotation per triangle. Centres and
 * directions are filled in both modes. Further tests cover the triangle limit, the cache shared
 * between exploders, and the errors for meshes that cannot be used. Expected values are worked out
 * from small hand-made meshes whose channels encode the vertex index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/Support/Explosion/ExplosionFixture.h"

using namespace ExplosionTests;
using Support::ExplosionMode;
using Support::MeshExploder;

namespace
{
// Adds a mesh whose two triangles face opposite ways. The second runs (0, 0), (0, -3), (-3, 0), so
// its winding gives -z while its stored normals stay +z.
class MeshPreparation : public ExplosionFrames
{
protected:
    // Two triangles in two submeshes: one around (1, 1, 0), one around (-1, -1, 0) facing -z.
    static Api::Mesh* TwoTriangles(bool allChannels)
    {
        return MakeMesh({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(0, -3, 0), Vector3(-3, 0, 0)},
                        {{0, 1, 2}, {0, 3, 4}}, allChannels);
    }
};
} // namespace

TEST_F(MeshPreparation, CombinedPiecesAreTwoSidedWithBackFacesLeftForTheAnimator)
{
    Api::Mesh* source = TwoTriangles(true);
    MeshExploder* exploder = Exploder(source, {m_Lit, m_Lit});
    exploder->Prepare(source, false);
    const Support::MeshExplosionPreparation& prepared = exploder->preparation;
    ASSERT_TRUE(Api::Object::IsAlive(prepared.startMesh));
    EXPECT_EQ(prepared.triangleCount, 2);
    // These three belong to fragment mode and must stay null here.
    EXPECT_EQ(prepared.fragmentMeshes, nullptr);
    EXPECT_EQ(prepared.fragmentRotations, nullptr);
    EXPECT_EQ(prepared.subMeshTriangleCounts, nullptr);

    Api::Mesh* mesh = prepared.startMesh;
    const std::vector<Vector3> positions = Elements(mesh->GetVertices());
    ASSERT_EQ(positions.size(), 12u);
    ExpectNear(positions[7], Vector3(0, -3, 0), "second front face, corner 1");
    for (int back = 3; back < 6; ++back)
        ExpectNear(positions[back], Vector3(0, 0, 0), "back faces are filled by the first animator step");
    // Back vertex l carries the UV, second UV and colour of front corner 2 - l.
    const std::vector<Api::Vector2> uv0 = Elements(mesh->GetUv0());
    const std::vector<Api::Vector2> uv1 = Elements(mesh->GetUv1());
    const std::vector<Api::Color> colours = Elements(mesh->GetColors());
    // The second triangle uses source vertices 0, 3 and 4 and owns prepared vertices 6 to 11.
    // Vertex 9 is its first back vertex and takes front corner 2, source vertex 4, so uv0.x is 4;
    // vertex 11 takes corner 0, so it is 0. Vertex 10 takes corner 1, source vertex 3, hence red 3
    // / 8. Vertex 3 is the first triangle's counterpart of 9 and carries source vertex 2.
    ASSERT_EQ(uv0.size(), 12u);
    EXPECT_EQ(uv0[9].x, 4.0f);
    EXPECT_EQ(uv0[11].x, 0.0f);
    EXPECT_EQ(uv1[3].y, 2.0f);
    EXPECT_FLOAT_EQ(colours[10].r, 3.0f / 8.0f);
    // Each submesh keeps its own triangles, now twice as many, so the material slots still match.
    EXPECT_EQ(Elements(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Elements(mesh->GetTriangles(1)), (std::vector<int32_t>{6, 7, 8, 9, 10, 11}));

    ExpectNear((*prepared.centres)[0], Vector3(1, 1, 0));
    ExpectNear((*prepared.directions)[1], Vector3(-0.70710677f, -0.70710677f, 0), "away from the mesh origin");
}

// Three rules compete for the direction: the normals, the offset from the mesh origin, and the
// offset from the bounds centre. The second case shows that asking for normals a mesh lacks falls
// back to the origin rule.
TEST_F(MeshPreparation, DirectionsComeFromNormalsOrTheBoundsCentreWhenAsked)
{
    struct Case
    {
        bool fromNormals;
        bool withNormals;
        bool fromBoundsCentre;
        Vector3 first;
    };
    // Bounds of the prepared mesh: x and y from -3 to 3 (the back-face slots at the origin), centre 0.
    const Case cases[] = {
        {true, true, false, Vector3(0, 0, 1)},
        {true, false, false, Vector3(0.70710677f, 0.70710677f, 0)}, // no normals: the positional direction
        {false, true, true, Vector3(0.70710677f, 0.70710677f, 0)},
    };
    for (const Case& c : cases)
    {
        // The second triangle, 0, 3, 3, has no area. It stretches the bounds to (-3, -3), which
        // puts their centre on the origin, so the third case expects the same direction as the
        // origin rule.
        Api::Mesh* source = MakeMesh({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(-3, -3, 0)}, {{0, 1, 2, 0, 3, 3}},
                                     c.withNormals);
        MeshExploder* exploder = Exploder(source);
        exploder->directionFromNormals = c.fromNormals;
        exploder->fromBoundsCentre = c.fromBoundsCentre;
        exploder->Prepare(source);
        ExpectNear((*exploder->preparation.directions)[0], c.first, "case " + std::to_string(&c - cases));
        EXPECT_EQ(Elements(exploder->preparation.startMesh->GetNormals()).size(), c.withNormals ? 12u : 0u);
        // Holds when the second UV set is empty exactly for the source without channels.
        EXPECT_TRUE(Elements(exploder->preparation.startMesh->GetUv1()).empty() != c.withNormals) << "channels follow the source";
    }

    // Off-centre bounds.
    Api::Mesh* offset = MakeMesh({Vector3(4, 4, 0), Vector3(10, 4, 0), Vector3(4, 7, 0)}, {{0, 1, 2}}, false);
    MeshExploder* exploder = Exploder(offset);
    exploder->fromBoundsCentre = true;
    // The direction is (6 - 5, 5 - 3.5) = (1, 1.5) divided by its length 1.803. Bounds over the
    // front face alone would have their centre at (7, 5.5) and give a direction pointing the other
    // way.
    exploder->Prepare(offset);
    // Bounds from the origin (the back-face slots) to (10, 7): centre (5, 3.5), centroid (6, 5).
    ExpectNear((*exploder->preparation.directions)[0], Vector3(0.5547002f, 0.8320503f, 0));
    Api::Mesh* degenerate = MakeMesh({Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)}, {{0, 1, 2}}, false);
    // Back to the origin rule for a centroid of (0, 0, 0). Normalizing that offset must yield
    // zero, since a division by its length would give non-finite values.
    exploder->fromBoundsCentre = false;
    exploder->Prepare(degenerate);
    ExpectNear((*exploder->preparation.directions)[0], Vector3(0, 0, 0), "a centroid at the origin has no direction");
}

// Each fragment mesh is stored relative to its centre and turned so that its face lies flat, with
// the rotation kept beside it. The first face's winding gives -y while MakeMesh stores +z normals,
// so the expected rotation can come just from the corners.
TEST_F(MeshPreparation, FragmentsAreSixVertexMeshesInTheFaceFrame)
{
    // A triangle standing in the x-z plane (normal -y), then a zero-area one.
    Api::Mesh* source = MakeMesh({Vector3(0, 2, 0), Vector3(3, 2, 0), Vector3(0, 2, 3), Vector3(1, 1, 1)}, {{0, 1, 2}, {3, 3, 3}}, true);
    MeshExploder* exploder = Exploder(source, {m_Lit, m_Lit});
    exploder->mode = ExplosionMode::Fragments;
    exploder->Prepare(source);
    const Support::MeshExplosionPreparation& prepared = exploder->preparation;
    EXPECT_EQ(prepared.startMesh, nullptr);
    ASSERT_NE(prepared.fragmentMeshes, nullptr);
    EXPECT_EQ(Elements(prepared.subMeshTriangleCounts), (std::vector<int32_t>{1, 1}));
    ExpectNear((*prepared.centres)[0], Vector3(1, 2, 1));

    const Api::Quaternion rotation = (*prepared.fragmentRotations)[0];
    ExpectNear(rotation * Vector3(0, 1, 0), Vector3(0, -1, 0), "up onto the face normal");
    Api::Mesh* piece = (*prepared.fragmentMeshes)[0];
    const std::vector<Vector3> positions = Elements(piece->GetVertices());
    ASSERT_EQ(positions.size(), 6u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(positions[static_cast<size_t>(k)].y, 0.0f, 1e-5f) << "the face lies in the fragment's x-z plane";
        // Undoing the split restores the source: rotating a stored corner and adding the centre
        // (1, 2, 1) must give the original vertex.
        ExpectNear(rotation * positions[static_cast<size_t>(k)] + Vector3(1, 2, 1), (*source->GetVertices())[k], "back to the source");
        ExpectNear(positions[static_cast<size_t>(5 - k)], positions[static_cast<size_t>(k)], "the back face mirrors the front");
    }
    const std::vector<Vector3> normals = Elements(piece->GetNormals());
    // Vertex 4 is the back partner of vertex 1 by the 5 - k rule, so its normal is the opposite
    // one.
    ExpectNear(normals[4], -normals[1]);
    // Negative and positive zero compare equal, so either one passes.
    EXPECT_EQ(Elements(piece->GetTangents())[3].w, -0.0f);
    EXPECT_EQ(Elements(piece->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    // The zero-area triangle: the from-to rotation of a zero normal is the identity, so nothing non-finite.
    const Api::Quaternion flat = (*prepared.fragmentRotations)[1];
    // All three corners are the same point, so the face normal has zero length. A w of 1 is the
    // identity rotation, and it keeps the vertices below finite.
    EXPECT_EQ(flat.w, 1.0f);
    for (const Vector3& p : Elements((*prepared.fragmentMeshes)[1]->GetVertices()))
        EXPECT_TRUE(IsFinite(p));
    EXPECT_TRUE(IsFinite((*prepared.directions)[1]));
}

// Six vertices per triangle make 65532 for 10922 triangles and 65538 for 10923, on either side of
// the 65536 that 16-bit indices can address. Fragment mode accepts the larger count because each
// of its meshes has just six vertices.
TEST_F(MeshPreparation, TheCombinedModeStopsAtTheVertexLimit)
{
    struct Case
    {
        int32_t triangles;
        ExplosionMode mode;
        bool prepares;
    };
    const Case cases[] = {
        {1, ExplosionMode::CombinedMesh, true},
        {12, ExplosionMode::CombinedMesh, true},
        {10922, ExplosionMode::CombinedMesh, true},
        {10923, ExplosionMode::CombinedMesh, false},
        {10923, ExplosionMode::Fragments, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Api::Mesh* small = TriangleSoup(1);
        Api::Mesh* source = TriangleSoup(c.triangles);
        MeshExploder* exploder = Exploder(source);
        exploder->mode = c.mode;
        // A one-triangle preparation goes in first, so a refused source leaves a count of 1
        // behind. In the row with one triangle both outcomes give 1, and there it is the log count
        // that tells them apart.
        exploder->Prepare(small);
        exploder->Prepare(source);
        const std::string what = std::to_string(c.triangles) + (c.mode == ExplosionMode::Fragments ? " fragments" : "");
        EXPECT_EQ(exploder->preparation.triangleCount, c.prepares ? c.triangles : 1) << what << ": a refusal keeps the last preparation";
        EXPECT_EQ(log.CountContaining(std::string(Support::kTooManyTrianglesOpening) + "10922" + Support::kTooManyTrianglesClosing,
                                      kLogTypeError),
                  c.prepares ? 0u : 1u)
            << what;
        if (c.prepares && c.mode == ExplosionMode::CombinedMesh)
        {
            EXPECT_EQ(NativeOf(exploder->preparation.startMesh).GetVertexCount(), 6u * static_cast<uint32_t>(c.triangles));
        }
    }
}

// Exploders share records by source mesh, and the mode decides whether a stored record can be
// used. The shader check runs when a record is built, which makes the number of warnings a way to
// see whether the cache was hit.
TEST_F(MeshPreparation, TheSharedCacheServesEachModeItsOwnRecord)
{
    LogCapture log;
    Api::Mesh* source = TwoTriangles(false);
    MeshExploder* exploder = Exploder(source, {m_Unfaded, m_Unfaded});
    Frame(); // start-up prepares and stores
    // A copy, so it still names the first start mesh after the exploder prepares again.
    const Support::MeshExplosionPreparation first = exploder->preparation;
    ASSERT_TRUE(Api::Object::IsAlive(first.startMesh));
    const std::string warning = std::string(Support::kNoFadeShaderOpening) + "Test/Solid" + Support::kNoFadeShaderClosing;
    EXPECT_EQ(log.CountContaining(warning, kLogTypeWarning), 2u) << "once per material slot";

    MeshExploder* another = Exploder(source, {m_Unfaded});
    // This exploder has an unfaded material too, so building a new record would raise the count to
    // three.
    another->Prepare(source, true);
    EXPECT_EQ(another->preparation.startMesh, first.startMesh) << "the cached record";
    EXPECT_EQ(log.CountContaining(warning, kLogTypeWarning), 2u) << "no check for a cached record";

    another->mode = ExplosionMode::Fragments;
    another->Prepare(source, true);
    EXPECT_NE(another->preparation.fragmentMeshes, nullptr) << "a combined record does not serve fragments";
    exploder->Prepare(source, false);
    EXPECT_NE(exploder->preparation.startMesh, first.startMesh) << "the fragment record replaced the combined one";
    EXPECT_EQ(exploder->preparation.fragmentMeshes, nullptr);

    // A material whose shader fades, and one already a fade shader (which has no counterpart).
    log.Clear();
    // The lit shader finds its counterpart under the Fade/ name, but the fade shader itself has
    // none installed, so one warning is expected from the two slots.
    MeshExploder* faded = Exploder(TwoTriangles(false), {m_Lit, m_FadeLit});
    Frame();
    // The opening text sits directly before the shader name, so this search does not match the
    // message about Fade/Test/Exploded.
    EXPECT_EQ(log.CountContaining(std::string(Support::kNoFadeShaderOpening) + "Test/Exploded", kLogTypeWarning), 0u);
    EXPECT_EQ(log.CountContaining(std::string(Support::kNoFadeShaderOpening) + "Fade/Test/Exploded", kLogTypeWarning), 1u);
    faded->keepMaterialShaders = true;
    // A new mesh has no stored record, so the unchanged count is due to the flag and not to the
    // cache.
    faded->Prepare(TwoTriangles(false));
    EXPECT_EQ(log.CountContaining(Support::kNoFadeShaderOpening, kLogTypeWarning), 1u) << "kept shaders need no check";
}

// Goes through the sources that Prepare cannot use, or can use just in part, and checks that each
// ends in its own message or script exception with no half-built preparation left behind.
TEST_F(MeshPreparation, BadMeshesGetTheirErrorsAndNothingWorse)
{
    LogCapture log;
    Api::Mesh* unreadable = TwoTriangles(false);
    NativeOf(unreadable).SetIsReadable(false);
    MeshExploder* exploder = Exploder(unreadable);
    Frame();
    EXPECT_EQ(log.CountContaining(Support::kUnreadableMeshText, kLogTypeError), 1u);
    EXPECT_EQ(exploder->Explode(), nullptr) << "nothing prepared, nothing to spawn";

    // The first host has a filter without a mesh, the second has neither filter nor renderer. The
    // two situations have different messages, so each is expected once.
    Exploder(nullptr);
    Host("Bare")->AddComponentOfType<MeshExploder>();
    Frame();
    EXPECT_EQ(log.CountContaining(Support::kEmptyFilterText, kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining(std::string("MeshExploder") + Support::kMissingMeshComponentText, kLogTypeError), 1u);

    // Indices that point past the vertices once the vertex block shrinks: the script layer's index failure.
    Api::Mesh* shrunk = TwoTriangles(false);
    // Two vertices remain while the submeshes still refer to vertices up to 4, so reading the
    // corners runs past the end in both modes.
    NativeOf(shrunk).ResizeVertices(2, NativeOf(shrunk).GetAvailableChannels());
    MeshExploder* reader = Exploder(shrunk);
    for (ExplosionMode mode : {ExplosionMode::CombinedMesh, ExplosionMode::Fragments})
    {
        reader->mode = mode;
        EXPECT_EQ(EngineApiTests::RaisedBy([&] { reader->Prepare(shrunk); }), "System.IndexOutOfRangeException");
    }
    // No frame has run since this exploder was made, so zero is its initial count, and neither
    // failed call has changed it.
    EXPECT_EQ(reader->preparation.triangleCount, 0) << "the preparation stays empty";

    // Four line indices: one whole triangle, the fourth index dropped.
    Api::Mesh* lines = TwoTriangles(false);
    const uint32_t indices[] = {0, 1, 2, 3};
    // Four indices hold one whole triangle, 0, 1, 2, and index 3 is left over. The other submesh
    // still has its own triangle, which gives the total of 2 expected below.
    ASSERT_TRUE(NativeOf(lines).SetIndices(indices, 4, 0, kPrimitiveLines, 0));
    reader->mode = ExplosionMode::CombinedMesh;
    log.Clear();
    reader->Prepare(lines);
    EXPECT_EQ(reader->preparation.triangleCount, 2);
    // One front and one back face make six indices, a whole number of triangles, so setting them
    // must not log a failure.
    EXPECT_EQ(Elements(reader->preparation.startMesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(log.CountContaining("Failed setting triangles"), 0u);
}
