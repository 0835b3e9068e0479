#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/LODSelectionManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"

// Mesh renderers and the LOD camera pass against plain loops over arrays doing the same arithmetic:
// - 10,000 mesh renderers whose transforms all moved, through the renderer scene as a camera's frame
//   takes them: the scene's dirty bounds refreshed (UpdateTransformInfo of each) and the node queue
//   built from every node by the job callbacks, vs one loop building the same world matrices from
//   position, rotation and scale arrays, transforming the same boxes and writing each node's
//   matrices, boxes and material slot with its references on the material's and mesh's shared data
//   (goal within 2x);
// - the LOD camera pass over 10,000 groups vs a loop computing the same distances and picking the same
//   levels (a mask bit each, no fades) (goal within 1.5x).
namespace
{
constexpr int kRendererCount = 10000;
constexpr int kGroupCount = 10000;
constexpr int kGroupLevels = 3;
constexpr float kGroupLevelDistances[kGroupLevels] = {50.0f, 150.0f, 400.0f};
constexpr float kGroupCullDistance = 400.0f;

// The renderers' one material, built as a loaded scene's are before they draw.
const char* const kProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                             "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0); }\n#endif\n";
const char* const kDescription =
    R"({"name": "Bench/Renderer", "subShaders": [{"passes": [{"name": "P", "program": "renderer.glsl"}]}]})";

struct Pose
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

std::vector<Pose> RandomPoses(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), angle(-1.0f, 1.0f), size(0.5f, 2.0f);
    std::vector<Pose> poses(static_cast<size_t>(count));
    for (Pose& pose : poses)
    {
        pose.position = Vector3f(place(random), place(random), place(random));
        Quaternionf q(angle(random), angle(random), angle(random), 1.0f);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        pose.rotation = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
        pose.scale = Vector3f(size(random), size(random), size(random));
    }
    return poses;
}

AABB TransformBox(const AABB& local, const Matrix4x4f& m)
{
    Vector3f center, extent;
    for (int row = 0; row < 3; ++row)
    {
        center[row] = m.Get(row, 0) * local.m_Center.x + m.Get(row, 1) * local.m_Center.y + m.Get(row, 2) * local.m_Center.z + m.Get(row, 3);
        extent[row] = std::fabs(m.Get(row, 0)) * local.m_Extent.x + std::fabs(m.Get(row, 1)) * local.m_Extent.y +
                      std::fabs(m.Get(row, 2)) * local.m_Extent.z;
    }
    return AABB(center, extent);
}

struct RendererWorld
{
    RendererWorld()
    {
        if (TransformChangeDispatch::Get() == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            madeScene = true;
        }
        mesh = NewObject<Mesh>();
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();
        mesh->ClearChangeFlags(0xFF); // no device here: nothing to upload
        shader = BenchLoadShader(kDescription, kProgram);
        material = shader != nullptr ? Material::CreateMaterial(shader, 0) : nullptr;
        if (material != nullptr)
            material->BuildProperties();
        poses = RandomPoses(kRendererCount);
        for (const Pose& pose : poses)
        {
            GameObject* object = CreateGameObject("Bench Renderer", {"MeshFilter", "MeshRenderer"});
            object->FindTransform()->SetLocalPositionRotationScale(pose.position, pose.rotation, pose.scale);
            object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            renderers.push_back(renderer);
            objects.push_back(object);
        }
        // The renderers join the scene as the frame's pending pass adds them; the scene may hold others.
        ProcessPendingRendererUpdates(true);
        for (const MeshRenderer* renderer : renderers)
        {
            if (renderer->GetSceneHandle() >= 0)
                visible.push_back(renderer->GetSceneHandle() - GetRendererScene()->GetStaticCount());
        }
    }
    ~RendererWorld()
    {
        FreeBenchGameObjects(objects);
        DestroyAndFreeObject(mesh);
        if (material != nullptr)
            DestroyAndFreeObject(material);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
        if (madeScene)
            DestroyRendererScene();
    }

    Mesh* mesh = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    std::vector<Pose> poses;
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    std::vector<int32_t> visible;
    bool madeScene = false;
};

void BM_MeshRendererMovedTransformsAndNodes(benchmark::State& state)
{
    // Made and taken down per run: later rows that cull the scene must not find these renderers.
    RendererWorld world;
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr || world.visible.size() != world.renderers.size())
    {
        state.SkipWithError("the renderers are not in the renderer scene");
        return;
    }
    const bool madeJobs = !JobSystemExists();
    if (madeJobs)
        CreateJobSystem(-1);
    for (auto _ : state)
    {
        state.PauseTiming();
        // What the transform's change message does to each renderer: dirty, and listed by the scene.
        for (MeshRenderer* renderer : world.renderers)
            renderer->TransformChanged();
        RenderNodeQueue* queue = new RenderNodeQueue(MemoryLabel::TempJobAlloc);
        state.ResumeTiming();
        // A camera's cull refreshes the dirty bounds and lists the nodes; every node is visible here.
        scene->RecalculateDirtyBounds();
        SceneCullingParameters parameters;
        scene->FillCullingLists(parameters);
        IndexList visible[kCullingListCount];
        visible[kCullDynamicScene] = {world.visible.data(), kRendererCount};
        const RenderNodeQueueSource source{parameters.renderers, visible, nullptr, 0};
        BuildRenderNodeQueue(*queue, source, kRenderNodeQueueCameraFlags);
        benchmark::DoNotOptimize(queue->GetNodes());
        state.PauseTiming();
        if (queue->GetNodeCount() != kRendererCount)
            state.SkipWithError("a renderer got no node");
        delete queue;
        state.ResumeTiming();
    }
    if (madeJobs)
        DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_MeshRendererMovedTransformsAndNodes)->Unit(benchmark::kMicrosecond);

void BM_PlainWorldMatricesBoxesAndNodes(benchmark::State& state)
{
    const std::vector<Pose> poses = RandomPoses(kRendererCount);
    const AABB local(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f));
    std::vector<Matrix4x4f> matrices(poses.size());
    std::vector<AABB> boxes(poses.size());
    std::vector<RendererSnapshot> nodes(poses.size());
    std::vector<RendererSnapshotMaterial> slots(poses.size());
    // Each node holds a reference on its material's shared data and on its mesh's, as the queue's do.
    std::atomic<int32_t> materialReferences{1}, meshReferences{1};
    for (auto _ : state)
    {
        for (size_t i = 0; i < poses.size(); ++i)
        {
            matrices[i].SetTRS(poses[i].position, poses[i].rotation, poses[i].scale);
            boxes[i] = TransformBox(local, matrices[i]);
            RendererSnapshot& node = nodes[i];
            node.worldMatrix = matrices[i];
            node.previousWorldMatrix = matrices[i];
            node.worldAABB = boxes[i];
            node.localAABB = local;
            node.probeBounds = boxes[i];
            node.transformType = 0;
            node.layer = 0;
            node.lodFade = 0.0f;
            node.meshID = 1;
            node.rendererInstanceID = static_cast<int32_t>(i);
            materialReferences.fetch_add(1, std::memory_order_relaxed);
            meshReferences.fetch_add(1, std::memory_order_relaxed);
            slots[i] = RendererSnapshotMaterial{nullptr, -1};
            node.materials = &slots[i];
            node.materialCount = 1;
            node.extraData = nullptr;
            node.renderer = nullptr;
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::DoNotOptimize(nodes.data());
        benchmark::ClobberMemory();
        materialReferences.store(1, std::memory_order_relaxed);
        meshReferences.store(1, std::memory_order_relaxed);
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainWorldMatricesBoxesAndNodes)->Unit(benchmark::kMicrosecond);

std::vector<Vector3f> GroupPoints()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-200.0f, 200.0f);
    std::vector<Vector3f> points(kGroupCount);
    for (Vector3f& p : points)
        p = Vector3f(place(random), place(random), place(random));
    return points;
}

void BM_LODCameraPass(benchmark::State& state)
{
    LODSelectionManager manager;
    for (const Vector3f& point : GroupPoints())
    {
        LODGroupRecord record;
        record.worldReferencePoint = point;
        record.levelCount = kGroupLevels;
        std::copy(std::begin(kGroupLevelDistances), std::end(kGroupLevelDistances), record.levelDistances);
        record.cullDistance = kGroupCullDistance;
        manager.AddGroupRecord(record);
    }
    LODCameraParameters parameters;
    parameters.position = Vector3f(1.0f, 2.0f, 3.0f);
    double now = 1.0;
    for (auto _ : state)
    {
        now += 0.016;
        const LODCameraResult result = manager.UpdateCamera(parameters, nullptr, 0.016f, now);
        benchmark::DoNotOptimize(result.masks);
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
BENCHMARK(BM_LODCameraPass)->Unit(benchmark::kMicrosecond);

void BM_PlainGroupLevels(benchmark::State& state)
{
    const std::vector<Vector3f> points = GroupPoints();
    std::vector<uint8_t> masks(points.size());
    std::vector<float> fades(points.size());
    const Vector3f camera(1.0f, 2.0f, 3.0f);
    const float scale = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Vector3f d = points[i] - camera;
            const float metric = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            int level = 0;
            while (level < kGroupLevels && !(metric < kGroupLevelDistances[level]))
                ++level;
            masks[i] = level < kGroupLevels && metric < kGroupCullDistance ? static_cast<uint8_t>(1u << level) : 0;
            fades[i] = 0.0f;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::DoNotOptimize(fades.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
BENCHMARK(BM_PlainGroupLevels)->Unit(benchmark::kMicrosecond);
} // namespace
