/*
 * Compares the canvas's own gather and sync with a recursive copy over one shared hierarchy of
 * renderers. The scene is built on first use, which also registers the native classes if needed,
 * and is then kept for both benchmarks. The copying walk manages mesh references by hand: it takes
 * one per element and has to give each back before its array is cleared or goes away.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

// Gathering and synchronising the element list of a canvas of 5,000 renderers six levels deep,
// against a plain depth-first walk of the same transforms that copies the same renderer fields into
// an element array. The goal is within 1.5x of the walk.
namespace
{
constexpr int kRendererCount = 5000;
constexpr int kMaxDepth = 6;
constexpr int kFanOut = 4;

void EnsureObjectModel()
{
    // An existing dispatcher is taken as the sign that the object model is already up. Otherwise
    // the order matters: types are registered, then initialised, and their callbacks run last.
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

struct CanvasScene
{
    CanvasScene()
    {
        EnsureObjectModel();
        root = CreateGameObject("Bench Canvas", {"Canvas"});
        canvas = root->GetComponent<UI::Canvas>();
        mesh = NewObject<Mesh>();
        const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        mesh->SetVertices(positions, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        material = NewObject<Material>();

        // Breadth-first, kFanOut children per node, until kRendererCount renderers stand below the root.
        std::vector<std::pair<Transform*, int>> open{{root->FindTransform(), 0}};
        // The list grows while it is walked, so the loop goes by index. The count limit ends it:
        // levels one to five hold 4 + 16 + 64 + 256 + 1024 = 1,364 renderers, and the remaining
        // 3,636 fit on level six, which has room for 4,096.
        for (size_t next = 0; next < open.size() && int(renderers.size()) < kRendererCount; ++next)
        {
            // The pair is copied, not referenced, because push_back below may move the vector's
            // storage while parent and depth are still in use.
            const auto [parent, depth] = open[next];
            if (depth == kMaxDepth)
                continue;
            for (int child = 0; child < kFanOut && int(renderers.size()) < kRendererCount; ++child)
            {
                GameObject* gameObject = CreateGameObject("Element", {"RectTransform", "CanvasRenderer"});
                Transform* transform = gameObject->FindTransform();
                transform->SetParent(parent, 0);
                transform->SetLocalPositionNotify(Vector3f(float(child) * 12.0f, float(depth) * 3.0f, 0.0f));
                UI::CanvasRenderer* renderer = gameObject->GetComponent<UI::CanvasRenderer>();
                renderer->SetMesh(mesh);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(material, 0);
                renderer->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
                renderers.push_back(renderer);
                open.push_back({transform, depth + 1});
            }
        }
        // Doing this once here keeps the first gather out of the timed loops, which then repeat it
        // on an unchanged hierarchy.
        canvas->RebuildElementList();
        canvas->SyncPendingRenderers();
    }
    ~CanvasScene()
    {
        // The root goes first, since the renderers below it use the mesh and the material.
        DestroyObjectChecked(root, true);
        DestroyAndFreeObject(mesh);
        DestroyAndFreeObject(material);
    }

    GameObject* root;
    UI::Canvas* canvas;
    Mesh* mesh;
    Material* material;
    std::vector<UI::CanvasRenderer*> renderers;
};

CanvasScene& Scene()
{
    // Construction happens on the first call, which both benchmarks make before their timed loop.
    static CanvasScene scene;
    return scene;
}

void BM_CanvasGatherAndSync(benchmark::State& state)
{
    CanvasScene& scene = Scene();
    for (auto _ : state)
    {
        scene.canvas->RebuildElementList();
        scene.canvas->SyncPendingRenderers();
        benchmark::DoNotOptimize(scene.canvas->GetElements().data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

// The floor: the same transforms walked depth-first, each renderer's fields copied into a fresh element.
void CopyWalk(Transform& transform, const Matrix4x4f& rootWorldToLocal, dynamic_array<UI::CanvasElement>& elements)
{
    // A transform without a renderer, such as the root, adds no element, but its children are
    // still visited.
    if (const UI::CanvasRenderer* renderer = transform.GetGameObjectPtr()->GetComponent<UI::CanvasRenderer>())
    {
        UI::CanvasElement& element = elements.emplace_back();
        element = UI::CanvasElement();
        element.index = int32_t(elements.size() - 1);
        // Positions become relative to the canvas root. With no rotation or scale, the root's
        // child 2 sits at (24, 0) and its own child 1 at (12, 3) from there, so that one ends up
        // at (36, 3).
        element.matrix = rootWorldToLocal * transform.GetLocalToWorldMatrix();
        element.localBounds = renderer->GetLocalBounds();
        TransformMinMaxAABBByCorners(element.localBounds, element.matrix, element.canvasBounds);
        element.color = renderer->GetColor();
        element.meshData = renderer->GetMeshData();
        element.meshData->Retain();
        element.subMeshes[0] = renderer->GetSubMeshes()[0];
        element.materials[0] = renderer->GetMaterials()[0];
        element.subMeshCount = 1;
        element.texture = renderer->GetTexture();
        element.texelSize = renderer->GetTexelSize();
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CopyWalk(*transform.GetChild(i), rootWorldToLocal, elements);
}

void BM_CanvasPlainCopyWalk(benchmark::State& state)
{
    CanvasScene& scene = Scene();
    dynamic_array<UI::CanvasElement> elements(MemoryLabel::DynamicArray);
    Transform& root = *scene.root->FindTransform();
    for (auto _ : state)
    {
        // Each copied element holds a mesh reference, so the previous walk's are released before
        // clear drops the pointers. The last walk's are released after the loop.
        for (UI::CanvasElement& element : elements)
            element.meshData->Release();
        elements.clear();
        CopyWalk(root, root.GetWorldToLocalMatrix(), elements);
        benchmark::DoNotOptimize(elements.data());
    }
    for (UI::CanvasElement& element : elements)
        element.meshData->Release();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

BENCHMARK(BM_CanvasGatherAndSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasPlainCopyWalk)->Unit(benchmark::kMicrosecond);
} // namespace
