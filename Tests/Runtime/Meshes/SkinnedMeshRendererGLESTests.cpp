// A skinned renderer drawn through its render node on the GLES device (llvmpipe) and read back by
// pixel: bones, blend shapes, the per-frame pass and a bake drawn by a mesh renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
constexpr int kCentre = 32;
constexpr int kOffset = 13; // 0.4 of the half view

bool IsColour(const Pixel& pixel)
{
    return std::abs(pixel[0] - 255) <= 2 && std::abs(pixel[1] - 128) <= 2 && pixel[2] <= 2;
}
bool IsBackground(const Pixel& pixel)
{
    return pixel[0] <= 2 && pixel[1] <= 2 && pixel[2] >= 253;
}

class SkinnedMeshRendererGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Color", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_TRUE(Shader::IsSupported(shader));
        m_Material = Keep(Material::CreateMaterial(shader, 0));
        m_Material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));

        m_Object = CreateGameObjectWithComponents("Skinned", {"Transform", "SkinnedMeshRenderer"});
        m_Object->Activate();
        m_Renderer = m_Object->GetComponent<SkinnedMeshRenderer>();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material, 0);
        m_Renderer->SetQuality(1);
        for (GameObject*& bone : m_Bones)
        {
            bone = CreateGameObjectWithComponents("Bone", {"Transform"});
            bone->Activate();
        }
    }
    void TearDown() override
    {
        for (GameObject* object : {m_Object, m_Bones[0], m_Bones[1], m_Baked})
        {
            if (object != nullptr)
                DestroyGameObjectHierarchy(*object);
        }
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    // Two quads: the left one (x -0.5..0, y -0.25..0.25) on bone 0, the right one (x 0.1..0.5,
    // y -0.1..0.1) on bone 1; identity bind poses, so both bones at the origin leave it as it is.
    Mesh* MakeTwoQuads(bool withBones)
    {
        Mesh* mesh = Keep(NewObject<Mesh>());
        const Vector3f positions[8] = {{-0.5f, -0.25f, 0}, {0, -0.25f, 0}, {0, 0.25f, 0}, {-0.5f, 0.25f, 0},
                                       {0.1f, -0.1f, 0},   {0.5f, -0.1f, 0}, {0.5f, 0.1f, 0}, {0.1f, 0.1f, 0}};
        EXPECT_TRUE(mesh->SetVertices(positions, 8));
        const int32_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        EXPECT_TRUE(mesh->SetIndices(indices, 12, 0, kPrimitiveTriangles, 0));
        if (withBones)
        {
            BoneWeights4 weights[8];
            for (int v = 0; v < 8; ++v)
                weights[v] = BoneWeights4{{1, 0, 0, 0}, {v < 4 ? 0 : 1, 0, 0, 0}};
            EXPECT_TRUE(mesh->SetBoneWeights(weights, 8));
            const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
            mesh->SetBindPoses(poses, 2);
        }
        return mesh;
    }

    void UseBones()
    {
        dynamic_array<PPtr<Transform>> bones(MemoryLabel::Test);
        for (GameObject* bone : m_Bones)
            bones.push_back(PPtr<Transform>(bone->FindTransform()));
        m_Renderer->SetBones(bones);
    }

    void TurnBoneOne()
    {
        m_Bones[1]->FindTransform()->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0, 0, float(M_PI) / 2)));
    }

    // The frame as a render loop runs it for one renderer: its node, the material's pass, the node's
    // draw callback.
    // throughLastPositions: the draw a pass asking for last-frame positions makes.
    void DrawFrame(BaseRenderer& renderer, bool throughLastPositions = false)
    {
        GfxDevice& device = GetGfxDevice(); // the GLES device, or a client in front of it
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        renderer.UpdateTransformInfo();
        ASSERT_TRUE(renderer.AddAsRenderNode(queue, RenderNodeCullEntry{&renderer, 0.0f, 0, &buffer}));
        queue.SetFinalNodeCount(1);
        const RendererSnapshot& node = queue.GetNode(0);
        ASSERT_NE(node.singleDrawCallback, nullptr);
        ASSERT_NE(node.rendererSpecificCleanup, nullptr);
        device.SetWorldMatrix(node.worldMatrix);
        const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
        ASSERT_NE(channels, nullptr);
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = static_cast<uint32_t>(*channels);
        const RenderNodeDrawContext context{queue.GetNodes(), queue.GetNodeCount(), false};
        if (throughLastPositions)
        {
            ASSERT_NE(node.flags & kRendererHasLastPositionData, 0);
            ASSERT_NE(node.drawWithExtraDataCallback, nullptr);
            node.drawWithExtraDataCallback(context, 0, pass, 0, node.extraData);
        }
        else
        {
            node.singleDrawCallback(context, 0, pass, 0);
        }
        EXPECT_TRUE(NoGLError());
    }

    Material* m_Material = nullptr;
    GameObject* m_Object = nullptr;
    GameObject* m_Bones[2] = {};
    GameObject* m_Baked = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    bool m_MadeScene = false;
};
} // namespace

TEST_F(SkinnedMeshRendererGLES, TurnedBoneMovesItsHalfOfTheMesh)
{
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    DrawFrame(*m_Renderer);
    EXPECT_TRUE(IsColour(ReadOne(kCentre - kOffset, kCentre))) << "bone 0's quad";
    EXPECT_TRUE(IsColour(ReadOne(kCentre + 10, kCentre))) << "bone 1's quad in its bind place";
    EXPECT_TRUE(IsBackground(ReadOne(kCentre, kCentre + kOffset)));

    // Bone 1 turned a quarter about z: its quad now stands above the origin; the per-frame pass deforms
    // the visible renderer and the node ends the geometry job before drawing.
    TurnBoneOne();
    m_Renderer->OnBecameVisible();
    ASSERT_TRUE(m_Renderer->IsInSkinnedList());
    SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
    EXPECT_NE(m_Renderer->GetGeometryJobFence(), 0u) << "one geometry job is pending";
    DrawFrame(*m_Renderer);
    EXPECT_EQ(m_Renderer->GetGeometryJobFence(), 0u);
    EXPECT_TRUE(IsColour(ReadOne(kCentre - kOffset, kCentre))) << "bone 0's quad stays";
    EXPECT_TRUE(IsBackground(ReadOne(kCentre + 10, kCentre))) << "the old place of bone 1's quad";
    EXPECT_TRUE(IsColour(ReadOne(kCentre, kCentre + 10))) << "where the bone put it";
    EXPECT_TRUE(IsBackground(ReadOne(kCentre, kCentre - 10)));
}

TEST_F(SkinnedMeshRendererGLES, BlendShapeWithoutBonesDrawsTheShapePositions)
{
    Mesh* mesh = MakeTwoQuads(false);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    for (uint32_t v = 4; v < 8; ++v)
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0.4f, 0), Vector3f::zero, Vector3f::zero, v});
    shapes.shapes.push_back(MeshBlendShape{0, 4, false, false});
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    m_Renderer->SetSharedMesh(mesh);
    m_Renderer->SetBlendShapeWeight(0, 100.0f);
    DrawFrame(*m_Renderer);
    EXPECT_TRUE(IsColour(ReadOne(kCentre - kOffset, kCentre)));
    EXPECT_TRUE(IsBackground(ReadOne(kCentre + 10, kCentre))) << "the right quad left its rest place";
    EXPECT_TRUE(IsColour(ReadOne(kCentre + 10, kCentre + kOffset))) << "it is 0.4 higher";
}

TEST_F(SkinnedMeshRendererGLES, BakedMeshDrawsTheSameImageThroughAMeshRenderer)
{
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    TurnBoneOne();
    DrawFrame(*m_Renderer);
    const std::vector<Pixel> skinned = Read(0, 0, 64, 64);

    Mesh* baked = Keep(NewObject<Mesh>());
    m_Renderer->BakeMesh(*baked);
    EXPECT_TRUE(baked->GetBoneWeightsArray().empty());
    EXPECT_EQ(baked->GetVertexCount(), 8u);
    m_Baked = CreateGameObjectWithComponents("Baked", {"Transform", "MeshFilter", "MeshRenderer"});
    m_Baked->Activate();
    MeshRenderer* plain = m_Baked->GetComponent<MeshRenderer>();
    plain->SetMaterialCount(1);
    plain->SetMaterial(m_Material, 0);
    m_Baked->GetComponent<MeshFilter>()->SetSharedMesh(baked);
    DrawFrame(*plain);
    EXPECT_EQ(Read(0, 0, 64, 64), skinned);
    EXPECT_TRUE(IsColour(ReadOne(kCentre, kCentre + 10)));

    // Baking into the renderer's own mesh changes nothing.
    const uint32_t before = m_Renderer->GetCachedMesh()->GetVertexCount();
    m_Renderer->BakeMesh(*m_Renderer->GetCachedMesh());
    EXPECT_EQ(m_Renderer->GetCachedMesh()->GetBoneWeightsArray().size(), before);
}

// A node holds its own reference: the next skin writes a new buffer while a node still draws the old.
TEST_F(SkinnedMeshRendererGLES, SkinBufferHeldByANodeIsReplacedAndMotionVectorsKeepThePrevious)
{
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    DrawFrame(*m_Renderer);
    SharedGfxBuffer* first = m_Renderer->GetSkinBuffer();
    ASSERT_NE(first, nullptr);
    first->Retain(); // as a snapshot on another thread would
    m_Renderer->OnBecameVisible();
    SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
    EXPECT_NE(m_Renderer->GetSkinBuffer(), first);
    first->Release();

    m_Renderer->CopyWorldMatrix();
    EXPECT_NE(m_Renderer->GetPreviousSkinBuffer(), nullptr) << "this frame's buffer became the previous one";
    m_Renderer->SetSkinnedMotionVectors(false);
    SharedGfxBuffer* current = m_Renderer->GetSkinBuffer();
    m_Renderer->CopyWorldMatrix();
    EXPECT_EQ(m_Renderer->GetSkinBuffer(), current) << "no swap without skinned motion vectors";
}

TEST_F(SkinnedMeshRendererGLES, ANodeWithLastPositionsDrawsThroughItsExtraDataCallbackWithThisFramesSkin)
{
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    DrawFrame(*m_Renderer);
    m_Renderer->CopyWorldMatrix();
    ASSERT_NE(m_Renderer->GetPreviousSkinBuffer(), nullptr);
    TurnBoneOne();
    m_Renderer->OnBecameVisible();
    SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
    DrawFrame(*m_Renderer, true);
    EXPECT_TRUE(IsColour(ReadOne(kCentre - kOffset, kCentre)));
    EXPECT_TRUE(IsBackground(ReadOne(kCentre + 10, kCentre))) << "this frame's skin, not the previous one";
    EXPECT_TRUE(IsColour(ReadOne(kCentre, kCentre + 10)));
}

// With device skinning allowed and possible, the same turned bone is deformed by transform feedback
// instead of a geometry job, with the same pixels.
TEST_F(SkinnedMeshRendererGLES, DeviceSkinningDrawsWhatTheCPUDraws)
{
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    TurnBoneOne();
    DrawFrame(*m_Renderer);
    const std::vector<Pixel> cpu = Read(0, 0, 64, 64);

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool before = caps.hasTransformFeedbackSkinning;
    caps.hasTransformFeedbackSkinning = true; // llvmpipe has ES 3.0 transform feedback
    SkinnedMeshRenderer::SetGPUSkinningEnabled(true);
    m_Renderer->OnAfterLoad(kAfterLoadFromCopy); // makes the pose buffer
    EXPECT_TRUE(m_Renderer->IsGPUSkinning());
    m_Renderer->OnBecameVisible();
    SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
    EXPECT_EQ(m_Renderer->GetGeometryJobFence(), 0u) << "no geometry job: the device deformed";
    DrawFrame(*m_Renderer);
    EXPECT_EQ(Read(0, 0, 64, 64), cpu);
    EXPECT_TRUE(IsColour(ReadOne(kCentre, kCentre + 10)));
    DestroyGameObjectHierarchy(*m_Object); // the pose buffer goes while the capability is on
    m_Object = nullptr;
    SkinnedMeshRenderer::SetGPUSkinningEnabled(false);
    caps.hasTransformFeedbackSkinning = before;
}

// The per-frame pass behind the threaded client over GLES: the skinning job is scheduled by the render
// thread on the back-end's buffer, and the node's draw waits for it through the stream.
TEST_F(SkinnedMeshRendererGLES, TurnedBoneMovesItsHalfBehindTheThreadedClient)
{
    GfxDeviceClient* client = CreateClientOverGfxDevice(&Device(), true);
    SetGfxDevice(client);
    GetMeshVertexFormatManager().ClearDeclarationCaches(); // the GLES device's declarations
    // A shader of its own: the fixture's holds the GLES device's render states.
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/ColorThreaded", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
    m_Material = Keep(Material::CreateMaterial(shader, 0));
    m_Material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    m_Renderer->SetMaterial(m_Material, 0);
    m_Renderer->SetSharedMesh(MakeTwoQuads(true));
    UseBones();
    TurnBoneOne();
    m_Renderer->OnBecameVisible();
    SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
    EXPECT_NE(m_Renderer->GetGeometryJobFence(), 0u);
    DrawFrame(*m_Renderer);
    EXPECT_EQ(m_Renderer->GetGeometryJobFence(), 0u);
    std::vector<Pixel> pixels(64 * 64);
    ASSERT_TRUE(client->CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
    EXPECT_TRUE(IsColour(pixels[kCentre * 64 + kCentre - kOffset])) << "bone 0's quad";
    EXPECT_TRUE(IsBackground(pixels[kCentre * 64 + kCentre + 10])) << "the bind place of bone 1's quad";
    EXPECT_TRUE(IsColour(pixels[(kCentre + 10) * 64 + kCentre])) << "where the bone put it";
    // The objects go while the client is the device that made their buffers.
    DestroyGameObjectHierarchy(*m_Object);
    m_Object = nullptr;
    client->Finish();
}
