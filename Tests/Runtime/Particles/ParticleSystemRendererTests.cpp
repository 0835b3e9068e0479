// The particle renderer's stored settings, their value checks and its cache of the meshes mesh
// particles draw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Particles/ParticleSorting.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Gives each test a particle system with its renderer, and owns the meshes that MakeMesh hands out
// until TearDown.
class ParticleSystemRendererTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        renderer = RendererOf(*system);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the renderer without checking it again.
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        // Null entries are skipped because a test that destroys a mesh itself clears its entry;
        // without that the mesh would be freed twice.
        for (Mesh* mesh : meshes)
            if (mesh != nullptr)
                DestroyAndFreeObject(mesh);
        ParticleSystemTest::TearDown();
    }
    // A mesh of four vertices and `submeshes` triangle submeshes (or one strip), bounds extent (1, 2, 2).
    Mesh* MakeMesh(int submeshes, bool strip = false)
    {
        Mesh* mesh = NewObject<Mesh>();
        // Recorded before anything is checked, so the mesh is freed even when a later expectation
        // fails.
        meshes.push_back(mesh);
        // Each position is a corner of the box from (-1, -2, -2) to (1, 2, 2), which matches the
        // bounds set at the end.
        const Vector3f positions[4] = {Vector3f(-1, -2, -2), Vector3f(1, -2, 2), Vector3f(-1, 2, 2), Vector3f(1, 2, -2)};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(submeshes, false);
        // The submeshes share the four vertices and differ only in their index lists: three
        // indices make one triangle, while the strip's four make two.
        for (int s = 0; s < submeshes; ++s)
        {
            const int32_t strips[] = {0, 1, 2, 3};
            const int32_t triangles[] = {0, 1, 2};
            EXPECT_TRUE(strip ? mesh->SetIndices(strips, 4, s, kPrimitiveTriangleStrip, 0) : mesh->SetIndices(triangles, 3, s, kPrimitiveTriangles, 0));
        }
        mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 2)));
        return mesh;
    }
    // Writes the renderer's current settings as text, so that two states can be compared as plain
    // strings.
    std::string Json()
    {
        JsonTransferWriter writer;
        renderer->Transfer(writer);
        core::string text;
        writer.WriteToString(text);
        return std::string(text.c_str());
    }

    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    std::vector<Mesh*> meshes;
};
} // namespace

TEST_F(ParticleSystemRendererTests, StartsWithoutShadowsOrProbesAndWithItsDefaults)
{
    EXPECT_EQ(renderer->GetCastShadows(), 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 0);
    EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(renderer->GetLengthScale(), 2.0f);
    EXPECT_EQ(renderer->GetNormalDirection(), 1.0f);
    // 27 is 1 + 2 + 8 + 16, that is bits 0, 1, 3 and 4.
    EXPECT_EQ(renderer->GetVertexStreamMask(), 27);
}

TEST_F(ParticleSystemRendererTests, TheValueCheckOrdersTheSizeLimitsAndBoundsTheBend)
{
    struct Case
    {
        float min, max, bend;
        float expectedMin, expectedMax, expectedBend;
    };
    const float nan = std::nanf("");
    // Negative sizes rise to 0, and a maximum below the minimum is raised to it: 0.3 and 0.1 end
    // as 0.3 and 0.3. NaN is replaced too, but not alike: a NaN size becomes 0, while a NaN bend
    // becomes the upper limit 1.
    const Case cases[] = {
        {-1.0f, -2.0f, 0.5f, 0.0f, 0.0f, 0.5f},
        {0.3f, 0.1f, 1.7f, 0.3f, 0.3f, 1.0f},
        {0.1f, 0.4f, -0.2f, 0.1f, 0.4f, 0.0f},
        {nan, nan, 0.25f, 0.0f, 0.0f, 0.25f},
        {0.0f, 1.0f, nan, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.max << " " << c.bend);
        renderer->SetMinParticleSize(c.min);
        renderer->SetMaxParticleSize(c.max);
        renderer->SetNormalDirection(c.bend);
        // All three values are set before the check runs, since the maximum is corrected against
        // the minimum.
        renderer->CheckConsistency();
        // NaN equals nothing, itself included, so these comparisons also fail if a NaN is left in
        // place.
        EXPECT_EQ(renderer->GetMinParticleSize(), c.expectedMin);
        EXPECT_EQ(renderer->GetMaxParticleSize(), c.expectedMax);
        EXPECT_EQ(renderer->GetNormalDirection(), c.expectedBend);
    }
}

TEST_F(ParticleSystemRendererTests, SettingsSurviveTheStreamAndJsonFormsAndResetRestoresThem)
{
    Mesh* mesh = MakeMesh(1);
    // The values differ from the defaults, such as a length scale of 3 against 2, so a setting
    // lost on the way would show up as its default.
    renderer->SetRenderMode(kParticleGeometryMeshInstances);
    renderer->SetSortMode(kParticleSortOldestOnTop);
    renderer->SetMinParticleSize(0.1f);
    renderer->SetMaxParticleSize(0.9f);
    renderer->SetCameraVelocityScale(0.5f);
    renderer->SetVelocityScale(1.5f);
    renderer->SetLengthScale(3.0f);
    renderer->SetSortingFudge(-2.0f);
    renderer->SetNormalDirection(0.25f);
    renderer->SetRenderAlignment(3);
    renderer->SetPivot(Vector3f(1, 2, 3));
    renderer->SetUseCustomVertexStreams(true);
    renderer->SetVertexStreamMask(0x2419);
    // Slot 2 is filled while the slots before it are not set, so the forms must keep a mesh's
    // position and not just the list of meshes.
    renderer->SetMesh(2, PPtr<Mesh>(mesh));
    // Both forms are taken before the first Reset, because they are the reference for every later
    // read.
    const std::vector<uint8_t> bytes = WriteObjectForm(*renderer);
    const std::string json = Json();
    EXPECT_NE(json.find("\"m_VertexStreamMask\""), std::string::npos);

    renderer->Reset();
    EXPECT_EQ(renderer->GetRenderMode(), kParticleGeometryCameraFacing);
    // Instance ID 0 means that the slot refers to no object.
    EXPECT_EQ(renderer->GetMesh(2).GetInstanceID(), 0);
    EXPECT_EQ(renderer->GetPivot(), Vector3f(0, 0, 0));
    EXPECT_FALSE(renderer->GetUseCustomVertexStreams());

    ASSERT_TRUE(ReadObjectForm<StreamReader>(*renderer, bytes));
    // Writing again compares the whole form at once, including settings that have no check of
    // their own below.
    EXPECT_EQ(WriteObjectForm(*renderer), bytes) << "read and written again, byte for byte";
    // Reset comes between the reads so that values left from the previous one can't make the next
    // one pass.
    renderer->Reset();
    // The type tree describes the fields in the bytes, which the helper needs to swap each value
    // by its own width.
    ASSERT_TRUE(ReadObjectForm<SwappingStreamReader>(*renderer, SwappedByTree(ObjectTypeTree(*renderer), bytes)));
    EXPECT_EQ(WriteObjectForm(*renderer), bytes) << "the other byte order reads the same values";
    EXPECT_EQ(renderer->GetSortMode(), kParticleSortOldestOnTop);
    EXPECT_EQ(renderer->GetSortingFudge(), -2.0f);
    EXPECT_EQ(renderer->GetRenderAlignment(), 3);
    EXPECT_EQ(renderer->GetPivot(), Vector3f(1, 2, 3));
    EXPECT_TRUE(renderer->GetUseCustomVertexStreams());
    EXPECT_EQ(renderer->GetVertexStreamMask(), 0x2419);
    EXPECT_EQ(renderer->GetMesh(2).GetInstanceID(), mesh->GetInstanceID());

    renderer->Reset();
    JsonTransferReader reader(json.c_str());
    renderer->Transfer(reader);
    // The JSON form is held to the same standard: read into a reset renderer and written again,
    // the text must be identical.
    EXPECT_EQ(Json(), json);
    EXPECT_EQ(renderer->GetVertexStreamMask(), 0x2419);
}

TEST_F(ParticleSystemRendererTests, TheMeshCachePacksUsableMeshesAndFollowsDeletion)
{
    // The order matters: the strip becomes the first entry of the fixture's mesh list, which is
    // cleared by index further down.
    Mesh* strip = MakeMesh(1, true);
    Mesh* twoSubmeshes = MakeMesh(2);
    Mesh* list = MakeMesh(1);
    // The slots hold nothing, a strip, a mesh of two submeshes and a triangle list. Packing leaves
    // out the first and third, so slots 1 and 3 become cache entries 0 and 1.
    renderer->SetMesh(0, PPtr<Mesh>());
    renderer->SetMesh(1, PPtr<Mesh>(strip));
    renderer->SetMesh(2, PPtr<Mesh>(twoSubmeshes));
    renderer->SetMesh(3, PPtr<Mesh>(list));
    // Builds the cache from the slots set above, so the checks below read its packed indices and
    // not the slot numbers.
    renderer->OnAfterLoad(0);
    EXPECT_EQ(renderer->GetMaterialCount(), 2) << "the particle and the trail material";
    EXPECT_EQ(renderer->GetCachedMesh(0), strip);
    EXPECT_EQ(renderer->GetCachedMesh(1), list) << "a mesh of two submeshes is never used";
    EXPECT_EQ(renderer->GetCachedMesh(2), nullptr);
    // The strip 0 1 2 3 as two triangles, the odd one's first indices swapped.
    const dynamic_array<uint16_t>& triangles = renderer->GetMeshTriangleList(0);
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // This mesh is already a triangle list, so no converted copy is held for it; only the strip
    // needs one.
    EXPECT_TRUE(renderer->GetMeshTriangleList(1).empty());
    // The length of the bounds extent (1, 2, 2): the square root of 1 + 4 + 4 is 3. Both cached
    // meshes have these bounds.
    EXPECT_FLOAT_EQ(renderer->GetMaxMeshExtent(), 3.0f);

    // A deleted mesh empties its slot; the cache stays unpacked until it is rebuilt.
    DestroyAndFreeObject(strip);
    // The mesh is gone, so the fixture must not destroy it again in TearDown.
    meshes[0] = nullptr;
    EXPECT_EQ(renderer->GetCachedMesh(0), nullptr);
    // The other mesh keeps index 1 and does not move into the empty entry, so indices taken before
    // the deletion stay valid until the rebuild.
    EXPECT_EQ(renderer->GetCachedMesh(1), list);
    EXPECT_TRUE(renderer->GetMeshTriangleList(0).empty());
    renderer->RebuildMeshCache();
    // After the rebuild the remaining mesh moves from index 1 to 0, and the entry behind it is
    // empty.
    EXPECT_EQ(renderer->GetCachedMesh(0), list);
    EXPECT_EQ(renderer->GetCachedMesh(1), nullptr);
}

TEST_F(ParticleSystemRendererTests, OnlyARendererWithASystemJoinsTheSceneAndItsLocalBoundsComeFromTheWorldOnes)
{
    GameObject* alone = CreateGameObject("Renderer only", {"Transform"});
    // Adding the component directly gives an object that has a renderer but no particle system.
    auto* lonely = static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(alone, ParticleSystemRenderer::GetTypeStatic()->classID));
    ASSERT_NE(lonely, nullptr);
    lonely->UpdateSceneRegistration();
    EXPECT_FALSE(lonely->IsInScene());
    EXPECT_FALSE(lonely->IsRenderable());
    // The test destroys this object itself, as the fixture keeps no record of it.
    DestroyObjectChecked(alone, true);

    renderer->UpdateSceneRegistration();
    EXPECT_TRUE(renderer->IsRenderable());
    // Twice the size and moved by (1, 0, 0): world (3, 2, 2) +- (2, 2, 2) is local (1, 1, 1) +- (1, 1, 1).
    Transform* transform = renderer->GetGameObjectPtr()->FindTransform();
    transform->SetPosition(Vector3f(1, 0, 0));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    renderer->SetParticleWorldBounds(AABB(Vector3f(3, 2, 2), Vector3f(2, 2, 2)));
    renderer->UpdateLocalAABB();
    AABB local;
    renderer->GetLocalAABB(local);
    // x shows both the move and the scale, (3 - 1) / 2 = 1, while y shows the scale alone, 2 / 2 =
    // 1. The tolerance allows for rounding in the way back through the transform.
    EXPECT_NEAR(local.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.m_Center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(local.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.m_Extent.z, 1.0f, 1e-5f);
}

TEST_F(ParticleSystemRendererTests, TheVertexLayoutFollowsTheStreamsAndIgnoresUnknownBits)
{
    // These bits number the vertex channels of the finished layout. The renderer's stream mask has
    // its own numbering, so the two kinds of mask can't be compared with each other.
    const uint32_t position = 1u << int(VertexChannel::Position), normal = 1u << int(VertexChannel::Normal),
                   color = 1u << int(VertexChannel::Color), uv0 = 1u << int(VertexChannel::TexCoord0),
                   uv1 = 1u << int(VertexChannel::TexCoord1), uv2 = 1u << int(VertexChannel::TexCoord2),
                   uv3 = 1u << int(VertexChannel::TexCoord3), tangent = 1u << int(VertexChannel::Tangent);
    struct Case
    {
        const char* what;
        int mask;
        bool custom;
        uint32_t stride;
        // Counts UV sets, not texture coordinates: the second case fills three coordinates but
        // expects 1.
        uint16_t uvStreams;
        uint32_t channels;
    };
    // The default stride of 36 is 12 bytes of position, 12 of normal, 4 of colour and 8 of UV. The
    // mask 0xFFFF0008 has only bit 3 among the known streams, which is the colour, so its stride
    // is 12 + 4 = 16: the position is there although bit 0 is not set.
    const Case cases[] = {
        {"the quads' default set whatever the mask says", 0x2419, false, 36, 1, position | normal | color | uv0},
        {"custom: colour, UV, age and random values", 0x2419, true, 48, 1, position | color | uv0 | uv1 | uv2},
        // Every stream: the later ones share texture coordinate 3 but still take their bytes.
        {"custom: every stream", 0x3FFF, true, 176, 2, position | normal | tangent | color | uv0 | uv1 | uv2 | uv3},
        {"custom: unknown high bits are no streams", int(0xFFFF0008u), true, 16, 0, position | color},
        {"custom: nothing but the position the geometry always writes", 0, true, 12, 0, position},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderer->SetVertexStreamMask(c.mask);
        renderer->SetUseCustomVertexStreams(c.custom);
        // The layout is derived from the mask and the flag in this call, so it has to follow both
        // setters.
        renderer->UpdateVertexLayout();
        const ParticleVertexLayout& layout = renderer->GetVertexLayout();
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.uvStreamCount, c.uvStreams);
        EXPECT_EQ(layout.channelMask, c.channels);
        EXPECT_NE(renderer->GetVertexFormat(), nullptr);
        EXPECT_EQ(renderer->GetVertexStreamMask(), c.mask) << "the stored mask is kept as it was";
    }
    // The last texture coordinate holds the format of the last stream that reached it.
    renderer->SetVertexStreamMask(0x3FFF);
    renderer->UpdateVertexLayout();
    EXPECT_EQ(renderer->GetVertexLayout().formats[int(VertexChannel::TexCoord3)].dimension, 4);

    // Mesh particles on the mesh's channels: position, colour, its normals, and its two UV sets.
    renderer->SetUseCustomVertexStreams(false);
    renderer->SetRenderMode(kParticleGeometryMeshInstances);
    renderer->UpdateVertexLayout();
    // 12 bytes of position and 4 of colour; normals and UVs are added only once a cached mesh
    // provides them.
    EXPECT_EQ(renderer->GetVertexLayout().stride, 16u) << "no mesh: position and colour";
    Mesh* mesh = MakeMesh(1);
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    // All zero, because only the presence of the UV sets shapes the layout, not their values.
    const float uvs[8] = {};
    ASSERT_TRUE(mesh->SetNormals(normals, 4));
    ASSERT_TRUE(mesh->SetUVs(0, uvs, 2, 4));
    ASSERT_TRUE(mesh->SetUVs(1, uvs, 2, 4));
    renderer->SetMesh(0, PPtr<Mesh>(mesh));
    // The layout looks at the cached meshes, so the cache must take in the new mesh before the
    // layout is updated.
    renderer->RebuildMeshCache();
    renderer->UpdateVertexLayout();
    const ParticleVertexLayout& layout = renderer->GetVertexLayout();
    EXPECT_EQ(layout.uvStreamCount, 2);
    // 28 is position 12, normal 12 and colour 4. Two UV sets of two floats add 16 and the sheet
    // blend adds 8, which makes 52.
    EXPECT_EQ(layout.stride, 28u + 2 * 8 + 8);
    EXPECT_EQ(layout.channelMask, position | normal | color | uv0 | uv1);
    // Four floats are 16 bytes: 8 for the second UV set and 8 for the blend.
    EXPECT_EQ(layout.formats[int(VertexChannel::TexCoord1)].dimension, 4) << "the second set carries the sheet blend";
}

TEST_F(ParticleSystemRendererTests, VersionOneDataTakesCustomStreamsFromAMaskOtherThanTheDefault)
{
    // One mask equals the default and one does not, which covers both outcomes of the conversion.
    for (const int mask : {int(kParticleStreamsDefault), 9})
    {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        renderer->SetVertexStreamMask(mask);
        // The stored flag is the opposite of the expected result. The default mask is written with
        // true and must read as false, so the answer can only come from the mask.
        renderer->SetUseCustomVertexStreams(mask == kParticleStreamsDefault);
        const std::vector<uint8_t> bytes = WriteObjectForm(*renderer);
        TypeTree tree = ObjectTypeTree(*renderer);
        // Only the version in the tree changes; the bytes stay as the current code wrote them, so
        // the version alone triggers the conversion.
        tree.GetMutableNode(tree.Root()).m_Version = 1;
        ASSERT_TRUE(ReadConverted(tree, bytes, *renderer, "ParticleSystemRenderer"));
        EXPECT_EQ(renderer->GetVertexStreamMask(), mask);
        EXPECT_EQ(renderer->GetUseCustomVertexStreams(), mask != kParticleStreamsDefault);
    }
}

namespace
{
// A new particle system's renderer, added with the system unless the object has one.
class ParticleSystemCreationTests : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        // Objects are kept by instance ID and looked up again here, so one that has already been
        // destroyed is simply not found.
        for (int32_t id : m_Objects)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        }
        ParticleSystemTest::TearDown();
    }
    GameObject* Make(std::initializer_list<const char*> components)
    {
        GameObject* gameObject = CreateGameObject("Effect", components);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    static int Renderers(const GameObject& gameObject)
    {
        // Counts the components on the object instead of just finding one, so a second renderer
        // would be noticed.
        return gameObject.CountDerivedComponents(ParticleSystemRenderer::GetTypeStatic()->classID);
    }

private:
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(ParticleSystemCreationTests, ANewSystemGetsOneRendererUnlessTheObjectHasOne)
{
    // Starts before the objects are made, so that the final count covers messages from their
    // creation too.
    LogCapture log;
    GameObject* bare = Make({"Transform", "ParticleSystem"});
    EXPECT_EQ(Renderers(*bare), 1);
    // The renderer comes after the system it draws.
    EXPECT_NE(bare->GetComponent<ParticleSystem>(), nullptr);

    // The renderer is listed ahead of the system, so it is already there when the system looks for
    // one.
    GameObject* drawn = Make({"Transform", "ParticleSystemRenderer", "ParticleSystem"});
    EXPECT_EQ(Renderers(*drawn), 1);
    // Applying the defaults again finds the renderer and adds nothing.
    drawn->GetComponent<ParticleSystem>()->ApplyCreationDefaults();
    EXPECT_EQ(Renderers(*drawn), 1);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ParticleSystemCreationTests, ARefusedRendererIsLoggedAndTheSystemStillWorks)
{
    // A generated prefab refuses every checked add; the system itself is added unchecked.
    constexpr unsigned kGeneratedPrefabFlag = 8;
    // The object is made with its transform first; the flags that refuse an add are set only
    // afterwards.
    GameObject* gameObject = Make({"Transform"});
    gameObject->SetIsPersistent(true);
    gameObject->SetHideFlags(kGeneratedPrefabFlag);
    // Starts right before the add, so the single expected entry is the refusal itself.
    LogCapture log;
    auto* system = static_cast<ParticleSystem*>(
        AddComponentUnchecked(gameObject, ParticleSystem::GetTypeStatic()->classID));
    // The object goes back to its ordinary state as soon as the add is done, so the flags affect
    // nothing but that step.
    gameObject->SetHideFlags(0);
    gameObject->SetIsPersistent(false);
    ASSERT_NE(system, nullptr);

    EXPECT_EQ(Renderers(*gameObject), 0);
    // Fatal, because the next check reads the first entry and needs it to exist.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Can't add component 'ParticleSystemRenderer' to Effect because the game "
                                            "object is a generated prefab"),
              std::string::npos)
        << log.Entries()[0].message;

    // The defaults still ran after the refusal: the system emits and holds its particles.
    system->Stop(false);
    system->Emit(5);
    // The system was stopped first, so the five particles emitted by hand make up the whole count.
    EXPECT_EQ(system->GetStorage().Count(), 5);
}
