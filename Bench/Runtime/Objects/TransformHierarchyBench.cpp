#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"

// Moving the root of a 100,000-transform tree and reading every world position, against a floor that
// does the same over flat arrays of local matrices in parent order.
namespace
{
constexpr int kTransformCount = 100000;
constexpr int kMaxDepth = 8;
constexpr int kFanOut = 4;
// The root has one child more, so that depth 8 holds 100,000 transforms.
constexpr int kRootFanOut = 5;

void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

struct Node
{
    int parent;
    int depth;
};

// Breadth-first: parents before children, children of one parent next to each other.
std::vector<Node> TreeShape()
{
    std::vector<Node> nodes{{-1, 0}};
    for (size_t i = 0; i < nodes.size() && nodes.size() < static_cast<size_t>(kTransformCount); ++i)
    {
        if (nodes[i].depth == kMaxDepth)
            continue;
        const int fanOut = i == 0 ? kRootFanOut : kFanOut;
        for (int c = 0; c < fanOut && nodes.size() < static_cast<size_t>(kTransformCount); ++c)
            nodes.push_back({static_cast<int>(i), nodes[i].depth + 1});
    }
    return nodes;
}

Vector3f LocalPosition(size_t i)
{
    return Vector3f(static_cast<float>(i % 7) * 0.25f, 1.0f, static_cast<float>(i % 5) * -0.5f);
}

Quaternionf LocalRotation(size_t i)
{
    const float half = 0.05f * static_cast<float>(i % 11);
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

struct TransformTree
{
    TransformTree()
    {
        EnsureObjectModel();
        const std::vector<Node> shape = TreeShape();
        for (size_t i = 0; i < shape.size(); ++i)
        {
            GameObject* gameObject = NewObject<GameObject>();
            gameObject->Reset();
            Transform* transform = NewObject<Transform>();
            gameObject->AttachComponent(transform);
            transform->SetLocalPositionRotationScale(LocalPosition(i), LocalRotation(i), Vector3f(1.0f, 1.0f, 1.0f));
            if (shape[i].parent >= 0)
                transform->SetParent(transforms[static_cast<size_t>(shape[i].parent)], Transform::kLocalPositionStays);
            gameObjects.push_back(gameObject);
            transforms.push_back(transform);
        }
    }
    ~TransformTree()
    {
        for (size_t i = transforms.size(); i-- > 0;)
        {
            gameObjects[i]->RemoveComponentAtIndex(0);
            DestroyAndFreeObject(gameObjects[i]);
        }
        for (size_t i = transforms.size(); i-- > 0;)
            DestroyAndFreeObject(transforms[i]);
    }

    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> transforms;
};

// A root position that differs from the one before on every pass, so the move is real: setting an
// unchanged position does nothing. (The state's iteration count does not advance inside the loop.)
class RootMover
{
public:
    Vector3f Next()
    {
        m_Step = (m_Step + 1) % 3;
        return Vector3f(static_cast<float>(m_Step) + 1.0f, 0.0f, 0.0f);
    }

private:
    int m_Step = 0;
};

// Per transform, a walk from its entry to the root.
void BM_TransformMoveRootReadEachPosition(benchmark::State& state)
{
    TransformTree tree;
    Transform* root = tree.transforms[0];
    RootMover mover;
    for (auto _ : state)
    {
        root->SetPosition(mover.Next());
        float sum = 0.0f;
        for (Transform* t : tree.transforms)
            sum += t->GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.transforms.size()));
}
BENCHMARK(BM_TransformMoveRootReadEachPosition)->Unit(benchmark::kMillisecond);

// One pass over the hierarchy's arrays.
void BM_TransformMoveRootSweepPositions(benchmark::State& state)
{
    TransformTree tree;
    Transform* root = tree.transforms[0];
    dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
    RootMover mover;
    for (auto _ : state)
    {
        root->SetPosition(mover.Next());
        positions.clear();
        const TransformAccess access = root->GetTransformAccess();
        CalculateSubtreeWorldPositions(*access.hierarchy, access.index, positions);
        float sum = 0.0f;
        for (const Vector3f& p : positions)
            sum += p.x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.transforms.size()));
}
BENCHMARK(BM_TransformMoveRootSweepPositions)->Unit(benchmark::kMillisecond);

// The floor: local matrices and parent indices in flat arrays, world = parent world · local.
void BM_FlatMatricesMoveRootReadPositions(benchmark::State& state)
{
    const std::vector<Node> shape = TreeShape();
    std::vector<Matrix4x4f> local(shape.size());
    std::vector<int> parents(shape.size());
    for (size_t i = 0; i < shape.size(); ++i)
    {
        local[i].SetTRS(LocalPosition(i), LocalRotation(i), Vector3f(1.0f, 1.0f, 1.0f));
        parents[i] = shape[i].parent;
    }
    std::vector<Matrix4x4f> world(shape.size());
    RootMover mover;
    for (auto _ : state)
    {
        local[0].SetPosition(mover.Next());
        world[0] = local[0];
        float sum = world[0].GetPosition().x;
        for (size_t i = 1; i < shape.size(); ++i)
        {
            MultiplyMatrices3x4(world[static_cast<size_t>(parents[i])], local[i], world[i]);
            sum += world[i].GetPosition().x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shape.size()));
}
BENCHMARK(BM_FlatMatricesMoveRootReadPositions)->Unit(benchmark::kMillisecond);
} // namespace
