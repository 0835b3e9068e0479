/*
 * Times linear blend skinning at two levels: the bare deform kernels against an Eigen loop, and
 * the renderers' per-frame pass against a single-threaded loop. MakeSkinData supplies the random
 * vertices, weights and bones for both levels, from a fixed seed, so the peers being compared work
 * on equal input. DeformBench wraps that data in one SkinMeshInfo and deforms it repeatedly.
 * SkinnedScene turns it into a mesh, bone objects and renderers on a GLES device; the pass
 * benchmark then starts jobs and ends their fences, while the plain loop prepares, deforms and
 * frees one record at a time.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstring>
#include <random>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"

// Skinning against peers doing the same arithmetic:
// - DeformSkinnedMesh of 20,000 vertices with position, normal and tangent and 4 influences vs the
//   same blend written with Eigen 3 (goal within 1.2x); the 1- and 2-influence kernels beside it;
// - the per-frame pass (SkinVisibleRenderers and the nodes' ends of the geometry jobs) for 100
//   skinned renderers of 2,000 vertices vs deforming the same records in one plain loop on one
//   thread (the speed-up comes from the job workers).
namespace
{
constexpr int kVertexCount = 20000;
constexpr int kBoneCount = 32;
// Ten floats of 4 bytes: 3 for position, 3 for normal, 4 for tangent. The normal therefore starts
// at byte 12 and the tangent at byte 24; DeformBench's offsets and the Eigen loop's in + 3 and in
// + 6 have to follow any change here.
constexpr uint32_t kStride = 40; // position, normal, tangent
constexpr int kRendererCount = 100;
constexpr int kRendererVertices = 2000;
constexpr int kPassWorkers = 7; // with the main thread, eight threads

// Owns the memory that a SkinMeshInfo merely points into, so it has to outlive the record and its
// vectors must not be resized while the record is in use.
struct SkinData
{
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    std::vector<BoneWeights4> four;
    std::vector<BoneWeights2> two;
    std::vector<int32_t> one;
    std::vector<Matrix4x4f> bones;
};

// The generator is reseeded on entry, so two calls with the same count return the same data. Bones
// are drawn after the vertices, so another vertex count also gives other bone matrices.
SkinData MakeSkinData(int vertices)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), weight(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> bone(0, kBoneCount - 1);
    SkinData data;
    data.input.resize(size_t(vertices) * kStride);
    data.output.resize(data.input.size());
    for (int v = 0; v < vertices; ++v)
    {
        // Only the position is random; the normal is (0, 1, 0) and the tangent (1, 0, 0) with a
        // fourth component of 1, the same constants SkinnedScene gives its mesh.
        const float fields[10] = {unit(random), unit(random), unit(random), 0, 1, 0, 1, 0, 0, 1};
        std::memcpy(data.input.data() + size_t(v) * kStride, fields, sizeof(fields));
        BoneWeights4 w;
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            w.weight[k] = weight(random);
            w.boneIndex[k] = bone(random);
            sum += w.weight[k];
        }
        // Scales the four weights to sum to 1: 0.2, 0.4, 0.6 and 0.8 sum to 2 and become 0.1, 0.2,
        // 0.3 and 0.4. Without this the blended matrix would also scale the vertex.
        for (float& x : w.weight)
            x /= sum;
        data.four.push_back(w);
        // The smaller records reuse the leading bone picks of the same vertex, so the three
        // kernels walk the bones in a related random order.
        data.two.push_back(BoneWeights2{{w.weight[0], w.weight[1]}, {w.boneIndex[0], w.boneIndex[1]}});
        data.one.push_back(w.boneIndex[0]);
    }
    for (int b = 0; b < kBoneCount; ++b)
    {
        Matrix4x4f m;
        // Unit scale makes each bone a pure rotation and translation.
        m.SetTRS(Vector3f(unit(random), unit(random), unit(random)), EulerToQuaternion(Vector3f(unit(random), unit(random), unit(random))),
                 Vector3f(1, 1, 1));
        data.bones.push_back(m);
    }
    return data;
}

// The influence count also selects the weight array. boneWeights is untyped, so the two must
// agree: a kernel reading another record type would step through the array at the wrong size. Any
// count other than 4 or 2 takes the plain index array.
void DeformBench(benchmark::State& state, int influences)
{
    SkinData data = MakeSkinData(kVertexCount);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(kBoneCount, 0, false);
    // One record serves every iteration and is freed by hand after the loop, so it has to survive
    // each deform.
    info->freeAfterJob = false;
    info->boneCount = kBoneCount;
    info->influences = influences;
    info->boneWeights = influences == 4 ? static_cast<const void*>(data.four.data())
                        : influences == 2 ? static_cast<const void*>(data.two.data())
                                          : static_cast<const void*>(data.one.data());
    std::memcpy(info->matrices, data.bones.data(), sizeof(Matrix4x4f) * kBoneCount);
    info->input = data.input.data();
    info->output = data.output.data();
    info->inputStride = info->outputStride = kStride;
    info->hasNormals = info->hasTangents = true;
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->vertexCount = kVertexCount;
    for (auto _ : state)
    {
        DeformSkinnedMesh(*info);
        // Exposing the buffer and clobbering memory makes the compiler treat the written vertices
        // as read, so it can't drop the stores.
        benchmark::DoNotOptimize(data.output.data());
        benchmark::ClobberMemory();
    }
    SkinMeshInfo::Free(info);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_DeformSkinnedMesh4(benchmark::State& state)
{
    DeformBench(state, 4);
}
void BM_DeformSkinnedMesh2(benchmark::State& state)
{
    DeformBench(state, 2);
}
void BM_DeformSkinnedMesh1(benchmark::State& state)
{
    DeformBench(state, 1);
}

// The same blend in Eigen: the weighted matrix, then position, normal and tangent through it.
void BM_EigenSkin4(benchmark::State& state)
{
    SkinData data = MakeSkinData(kVertexCount);
    std::vector<Eigen::Matrix4f> bones(kBoneCount);
    // Eigen matrices are column-major by default, so the 16 floats are taken as four columns.
    // Copying them here keeps the conversion out of the timed loop.
    for (int b = 0; b < kBoneCount; ++b)
        bones[size_t(b)] = Eigen::Map<const Eigen::Matrix4f>(data.bones[size_t(b)].GetPtr());
    for (auto _ : state)
    {
        for (int v = 0; v < kVertexCount; ++v)
        {
            const BoneWeights4& w = data.four[size_t(v)];
            // Naming the type Matrix4f, not auto, evaluates the sum once; an unevaluated
            // expression would be recomputed at each use below.
            const Eigen::Matrix4f m = bones[size_t(w.boneIndex[0])] * w.weight[0] + bones[size_t(w.boneIndex[1])] * w.weight[1] +
                                      bones[size_t(w.boneIndex[2])] * w.weight[2] + bones[size_t(w.boneIndex[3])] * w.weight[3];
            const float* in = reinterpret_cast<const float*>(data.input.data() + size_t(v) * kStride);
            float* out = reinterpret_cast<float*>(data.output.data() + size_t(v) * kStride);
            // The position gets w = 1 and so picks up the translation, while the normal and
            // tangent go through the upper 3x3 block alone, which leaves it out. None of the
            // results is renormalised.
            const Eigen::Vector4f p = m * Eigen::Vector4f(in[0], in[1], in[2], 1.0f);
            const Eigen::Matrix3f r = m.topLeftCorner<3, 3>();
            const Eigen::Vector3f n = r * Eigen::Map<const Eigen::Vector3f>(in + 3);
            const Eigen::Vector3f t = r * Eigen::Map<const Eigen::Vector3f>(in + 6);
            Eigen::Map<Eigen::Vector3f> position(out), normal(out + 3), tangent(out + 6);
            position = p.head<3>();
            normal = n;
            tangent = t;
            // The tangent's fourth component is no part of the direction and is copied unchanged.
            out[9] = in[9];
        }
        benchmark::DoNotOptimize(data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// 100 visible skinned renderers over one shared mesh of 2,000 vertices and 32 bones.
struct SkinnedScene
{
    // Declared first, so it is built before the other members and destroyed after the destructor
    // body has freed the mesh that was uploaded to its device.
    BenchGLESDevice gles;
    Mesh* mesh = nullptr;
    std::vector<GameObject*> objects;
    std::vector<SkinnedMeshRenderer*> renderers;

    SkinnedScene()
    {
        // Without a device the mesh stays null and the lists stay empty, which the destructor
        // copes with; the benchmarks test gles.device before they use the scene.
        if (gles.device == nullptr)
            return;
        SkinData data = MakeSkinData(kRendererVertices);
        mesh = NewObject<Mesh>();
        std::vector<Vector3f> positions(kRendererVertices), normals(kRendererVertices, Vector3f(0, 1, 0));
        std::vector<Vector4f> tangents(kRendererVertices, Vector4f(1, 0, 0, 1));
        for (int v = 0; v < kRendererVertices; ++v)
            std::memcpy(&positions[size_t(v)], data.input.data() + size_t(v) * kStride, sizeof(Vector3f));
        mesh->SetVertices(positions.data(), kRendererVertices);
        mesh->SetNormals(normals.data(), kRendererVertices);
        mesh->SetTangents(tangents.data(), kRendererVertices);
        std::vector<int32_t> indices;
        // Separate triangles with no shared vertices. With 2,000 vertices the last i is 1995,
        // giving 666 triangles and 1,998 indices; vertices 1998 and 1999 belong to none.
        for (int i = 0; i + 2 < kRendererVertices; i += 3)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0);
        mesh->SetBoneWeights(data.four.data(), kRendererVertices);
        std::vector<Matrix4x4f> poses(kBoneCount, Matrix4x4f::identity);
        mesh->SetBindPoses(poses.data(), kBoneCount);
        mesh->UploadToGfxDevice();
        dynamic_array<PPtr<Transform>> bones(MemoryLabel::Default);
        for (int b = 0; b < kBoneCount; ++b)
        {
            GameObject* bone = CreateGameObjectWithComponents("Bone", {"Transform"});
            bone->FindTransform()->SetLocalPositionNotify(Vector3f(float(b), 0, 0));
            objects.push_back(bone);
            bones.push_back(PPtr<Transform>(bone->FindTransform()));
        }
        for (int r = 0; r < kRendererCount; ++r)
        {
            GameObject* object = CreateGameObjectWithComponents("Skinned", {"Transform", "SkinnedMeshRenderer"});
            object->Activate();
            SkinnedMeshRenderer* renderer = object->GetComponent<SkinnedMeshRenderer>();
            renderer->SetQuality(4);
            renderer->SetSharedMesh(mesh);
            renderer->SetBones(bones);
            renderer->OnBecameVisible();
            objects.push_back(object);
            renderers.push_back(renderer);
        }
    }
    // Takes the scene down from its users to what they use: renderers are cleaned up first, then
    // freed with the bones in objects, and the mesh they share goes last.
    ~SkinnedScene()
    {
        for (SkinnedMeshRenderer* renderer : renderers)
            renderer->CleanupBeforeDestroy();
        FreeBenchGameObjects(objects);
        if (mesh != nullptr)
            DestroyAndFreeObject(mesh);
    }
};

void BM_SkinVisibleRenderers(benchmark::State& state)
{
    SkinnedScene scene;
    if (scene.gles.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    // Started after the early return, so that path has nothing to undo, and destroyed before the
    // scene goes out of scope.
    CreateJobSystem(kPassWorkers);
    for (auto _ : state)
    {
        SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
        // What each node does before drawing: the renderer's geometry job is ended.
        for (SkinnedMeshRenderer* renderer : scene.renderers)
            if (renderer->GetGeometryJobFence() != 0)
                scene.gles.device->EndGeometryJob(renderer->GetGeometryJobFence());
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kRendererCount * kRendererVertices);
}

// The same records deformed one after the other into memory on this thread.
void BM_SkinRenderersPlainLoop(benchmark::State& state)
{
    SkinnedScene scene;
    if (scene.gles.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    std::vector<uint8_t> output(size_t(kRendererVertices) * kStride);
    for (auto _ : state)
    {
        for (SkinnedMeshRenderer* renderer : scene.renderers)
        {
            // Prepare hands back a record for this renderer on every pass, so it is freed in the
            // same step. Its output is redirected to one 80,000-byte buffer that each renderer
            // overwrites, which relies on the record writing no more than 2,000 vertices of
            // kStride bytes.
            SkinMeshInfo* info = renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer, nullptr);
            info->output = output.data();
            DeformSkinnedMesh(*info);
            SkinMeshInfo::Free(info);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount * kRendererVertices);
}
} // namespace

BENCHMARK(BM_DeformSkinnedMesh4);
BENCHMARK(BM_EigenSkin4);
BENCHMARK(BM_DeformSkinnedMesh2);
BENCHMARK(BM_DeformSkinnedMesh1);
// Wall time is needed because the work runs on job workers, which the default CPU time of the main
// thread would miss; the plain loop uses it too, so the two rows compare.
BENCHMARK(BM_SkinVisibleRenderers)->UseRealTime();
BENCHMARK(BM_SkinRenderersPlainLoop)->UseRealTime();
