#include <benchmark/benchmark.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

// The camera's world-to-clip matrix after a transform change (message, dirty flags, lazy rebuild)
// against computing the same product directly from the transform. The goal is within 1.2x.
namespace
{
void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    // The transform's change message must reach the camera, as in the player.
    if (!EngineMessages::OnTransformChanged.IsValid())
    {
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
}

Vector3f PositionFor(int64_t i)
{
    return Vector3f(float(i % 17) * 0.5f, 1.0f, -10.0f + float(i % 5));
}

struct CameraScene
{
    CameraScene()
    {
        EnsureObjectModel();
        gameObject = CreateGameObject("Bench Camera", {"Camera"});
        camera = gameObject->GetComponent<Camera>();
        transform = gameObject->FindTransform();
        camera->SetAspect(16.0f / 9.0f);
    }
    ~CameraScene() { DestroyObjectChecked(gameObject, true); }

    GameObject* gameObject;
    Camera* camera;
    Transform* transform;
};

void BM_CameraWorldToClip_AfterMove(benchmark::State& state)
{
    CameraScene scene;
    int64_t i = 0;
    for (auto _ : state)
    {
        scene.transform->SetPosition(PositionFor(i++));
        benchmark::DoNotOptimize(scene.camera->GetWorldToClipMatrix().m_Data[0]);
    }
    // The cached matrix must have followed the last move.
    if (!CompareApproximately(scene.camera->GetWorldToCameraMatrix().MultiplyPoint3(scene.transform->GetPosition()),
                              Vector3f::zero, 1e-4f))
        state.SkipWithError("the camera did not see its transform move");
}
BENCHMARK(BM_CameraWorldToClip_AfterMove);

void BM_CameraWorldToClip_DirectProduct(benchmark::State& state)
{
    CameraScene scene;
    // The projection does not change with the move; the camera keeps it cached as well.
    Matrix4x4f projection;
    projection.SetPerspective(scene.camera->GetFieldOfView(), scene.camera->GetAspect(), scene.camera->GetNear(),
                              scene.camera->GetFar());
    int64_t i = 0;
    for (auto _ : state)
    {
        scene.transform->SetPosition(PositionFor(i++));
        Matrix4x4f view = scene.transform->GetWorldToLocalMatrixWithoutScale();
        for (int c = 0; c < 4; ++c)
            view.Get(2, c) = -view.Get(2, c);
        const Matrix4x4f clip = projection * view;
        benchmark::DoNotOptimize(clip.m_Data[0]);
    }
}
BENCHMARK(BM_CameraWorldToClip_DirectProduct);
} // namespace
