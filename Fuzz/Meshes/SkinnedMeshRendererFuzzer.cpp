// The stored form of a skinned mesh renderer from arbitrary bytes through the three readers (the first
// byte: bits 0-1 stream, byte-swapped stream, converting reader, the same with swapped bytes; bit 2
// overlays the input on a valid stored renderer), then what a frame does with it: the renderer takes
// a fixed skinned, blend-shaped mesh, prepares a record with the bones and weights it read and deforms
// synchronously into its CPU output; blend-shape weights are read and written at arbitrary indices.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr size_t kOverlayBytes = 160;

Mesh* g_Mesh = nullptr;
Transform* g_Bones[2] = {};
dynamic_array<uint8_t>* g_Template = nullptr;
TypeTree* g_Tree = nullptr;

// Two quads on two bones, position, normal and tangent, one blend-shape channel.
Mesh* MakeMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    mesh->SetVertices(positions, 6);
    const int32_t indices[12] = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
    mesh->SetIndices(indices, 12, 0, kPrimitiveTriangles, 0);
    mesh->RecalculateNormals();
    const Vector4f tangents[6] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    mesh->SetTangents(tangents, 6);
    BoneWeights4 weights[6];
    for (int v = 0; v < 6; ++v)
        weights[v] = BoneWeights4{{0.75f, 0.25f, 0, 0}, {v % 2, 1 - v % 2, 0, 0}};
    mesh->SetBoneWeights(weights, 6);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindPoses(poses, 2);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f::zero, 4});
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    mesh->ConvertUnsupportedChannelFormats();
    return mesh;
}

void MakeTemplate()
{
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(g_Mesh);
    dynamic_array<PPtr<Transform>> bones(MemoryLabel::TempAlloc);
    for (Transform* bone : g_Bones)
        bones.push_back(PPtr<Transform>(bone));
    renderer->SetBones(bones);
    renderer->SetRootBone(PPtr<Transform>(g_Bones[0]));
    renderer->SetQuality(2);
    renderer->SetBlendShapeWeight(0, 50.0f);
    g_Template = new dynamic_array<uint8_t>(FuzzWriteStoredForm(*renderer));
    g_Tree = new TypeTree(MemoryLabel::TempAlloc);
    FuzzBuildTypeTree(*renderer, *g_Tree);
    DestroyAndFreeObject(renderer);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Mesh = MakeMesh();
    for (Transform*& bone : g_Bones)
        bone = NewObject<Transform>();
    g_Bones[1]->SetLocalPositionNotify(Vector3f(0, 2, 0));
    MakeTemplate();
    if (const char* folder = FuzzSeedFolder())
    {
        for (int reader : {0, 2})
        {
            std::vector<uint8_t> seed = {uint8_t(reader)};
            seed.insert(seed.end(), g_Template->begin(), g_Template->end());
            WriteFuzzSeed(folder, reader == 0 ? "skinned-stream" : "skinned-converting", seed.data(), seed.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    FuzzReadStoredForm(*renderer, data[0] & 3, (data[0] & 4) != 0, FuzzInput{data + 1, size - 1}, *g_Tree, *g_Template, kOverlayBytes);
    renderer->SetSharedMesh(g_Mesh);
    renderer->SetQuality(renderer->GetQuality());
    const int index = size > 1 ? int(int8_t(data[1])) : 0;
    renderer->SetBlendShapeWeight(index, renderer->GetBlendShapeWeight(index) + 1.0f);
    renderer->GetActiveBlendShapeCount();
    if (SkinMeshInfo* info = renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer | SkinnedMeshRenderer::kPrepareToCPUOutput, nullptr))
    {
        info->freeAfterJob = false;
        DeformSkinnedMesh(*info);
        SkinMeshInfo::Free(info);
    }
    if (SkinMeshInfo* info = renderer->PrepareForSampling(Matrix4x4f::identity))
        SkinMeshInfo::Free(info);
    Mesh* baked = NewObject<Mesh>();
    renderer->BakeMesh(*baked);
    DestroyAndFreeObject(baked);
    FuzzWriteStoredForm(*renderer);
    DestroyAndFreeObject(renderer);
    return 0;
}
