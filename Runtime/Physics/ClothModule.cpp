/*
 * Steps the cloths of one shared kit scene once per rendering frame. GetClothScene creates that
 * scene on demand and keeps it in a file-level pointer, which the free functions below read
 * directly. Each frame, ClothUpdateBegin smooths the delta and runs the skinning pass, which fills
 * the renderer list; it then either steps the scene and reads the particles back, or releases a
 * scene that holds no cloth. ClothUpdateEnd must follow, since it uploads the vertices of the
 * listed renderers and empties the list for the next frame.
 */
#include "Runtime/Physics/ClothModule.h"

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/CompletionTask.h"
#include "Runtime/Physics/Kit/KitCloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// The two shares add up to 1, so a steady frame delta passes through the smoothing unchanged.
constexpr float kNewDeltaShare = 0.7f;
constexpr float kPreviousDeltaShare = 0.3f;
// Actor lists up to this size stay on the stack.
constexpr size_t kStackActorBytes = 2000;

// Null while there is no scene. Created in GetClothScene, released in ReleaseClothScene or, once
// empty, in ClothUpdateBegin.
PhysicsKit::ClothScene* s_ClothScene = nullptr;
// Cloths whose scene was released with the physics scene: the next frame's hand-over makes them anew.
bool s_ClothsAwaitScene = false;
float s_SmoothedDelta = 0.0f;
Mutex s_ClothMutex;
CompletionTask s_ClothTask;
dynamic_array<SkinnedMeshRenderer*> s_ClothRenderers(MemoryLabel::DynamicArray);

void InitializeClothModule()
{
    SetICloth(TAVIX_NEW(ClothModule, MemoryLabel::Physics));
}

void CleanupClothModule()
{
    ICloth* module = GetICloth();
    // The slot is emptied before the delete, so GetICloth no longer hands out the module while it
    // is being destroyed.
    SetICloth(nullptr);
    if (module != nullptr)
        TAVIX_DELETE(static_cast<ClothModule*>(module), MemoryLabel::Physics);
}

void* PassThrough(void* argument)
{
    return argument;
}
} // namespace

Mutex& GetClothMutex()
{
    return s_ClothMutex;
}

PhysicsKit::ClothScene* PeekClothScene()
{
    return s_ClothScene;
}

float GetClothSmoothedDeltaTime()
{
    return s_SmoothedDelta;
}

// Setting 0 discards the history: the next cloth frame then takes its delta unsmoothed.
void SetClothSmoothedDeltaTime(float value)
{
    s_SmoothedDelta = value;
}

dynamic_array<SkinnedMeshRenderer*>& GetClothRenderers()
{
    return s_ClothRenderers;
}

// --- ICloth ---------------------------------------------------------------------------------------

PhysicsKit::ClothScene* ClothModule::GetClothScene()
{
    if (s_ClothScene != nullptr)
        return s_ClothScene;
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
        return nullptr;
    // A failed creation leaves the pointer null, so the next call tries again.
    s_ClothScene = PhysicsKit::CreateClothScene(*physics, MakeEngineSceneDesc(physics->getTolerancesScale()));
    if (s_ClothScene != nullptr)
    {
        PhysicsManager* manager = GetPhysicsManager();
        // SetGravity does nothing while there is no scene, so a new scene has to fetch the current
        // gravity itself.
        s_ClothScene->setGravity(manager != nullptr ? manager->GetGravity() : Vector3f::zero);
    }
    return s_ClothScene;
}

void ClothModule::SetGravity(const Vector3f& gravity)
{
    if (s_ClothScene != nullptr)
        s_ClothScene->setGravity(gravity);
}

void ClothModule::UpdateSkinnedCloth(Tavix::Cloth* cloth, void* vertices, void* normals, void* /*tangents*/, uint32_t stride, bool readBack)
{
    if (cloth == nullptr)
        return;
    cloth->SetUpSkinnedData(vertices, normals, stride);
    if (readBack)
        cloth->ReadBackParticles();
}

void ClothModule::StartUp()
{
    if (PhysicsKit::Physics* physics = GetKitPhysics())
        PhysicsKit::RegisterCloth(*physics);
    GetPlayerLoopCallbacks().entries[kLoopClothUpdate] = &ClothUpdateHook;
}

void ClothModule::ForgetClothScene()
{
    // Drops the pointer without releasing anything, notifying the cloths or marking them as
    // waiting; ReleaseClothScene does all three.
    s_ClothScene = nullptr;
}

void ClothModule::ReleaseClothScene()
{
    Mutex::AutoLock lock(s_ClothMutex);
    if (s_ClothScene == nullptr)
        return;
    s_ClothScene->fetchResults(false);
    const uint32_t count = s_ClothScene->getNbActors(PhysicsKit::kActorCloth);
    dynamic_array<PhysicsKit::Cloth*> actors(MemoryLabel::TempAlloc);
    actors.resize_uninitialized(count);
    // The second resize trims the list to the number of actors actually written.
    actors.resize_uninitialized(s_ClothScene->getActors(PhysicsKit::kActorCloth, actors.data(), count));
    for (PhysicsKit::Cloth* actor : actors)
    {
        if (Tavix::Cloth* cloth = static_cast<Tavix::Cloth*>(actor->userData))
            cloth->ForgetKitCloth();
    }
    // The old value is kept in the condition, so releasing an empty scene does not cancel a
    // hand-over that is still due.
    s_ClothsAwaitScene = s_ClothsAwaitScene || !actors.empty();
    s_ClothScene->release();
    s_ClothScene = nullptr;
}

bool ClothModule::GetClothBounds(const Tavix::Cloth* cloth, AABB& bounds)
{
    // On false, bounds is left untouched.
    if (cloth == nullptr || cloth->GetKitCloth() == nullptr)
        return false;
    bounds = AABB(cloth->GetBoundsCenter(), cloth->GetBoundsExtents());
    return true;
}

// --- The frame ------------------------------------------------------------------------------------

void ClothUpdateHook()
{
    if (!IsRenderingFrame() || !IsGfxDevicePresent() || !GetGfxDevice().IsValidState())
        return;
    ClothUpdateBegin();
    ClothUpdateEnd();
}

void ClothUpdateBegin()
{
    TimeManager* time = GetTimeManager();
    ClothUpdateBegin(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void ClothUpdateBegin(float delta)
{
    // Zero stands for no history, so the first delta is taken whole. Later, a delta of 0.03 after
    // a smoothed 0.02 gives 0.021 + 0.006 = 0.027. This runs before the early return, so the value
    // stays current on frames without a scene.
    s_SmoothedDelta = s_SmoothedDelta == 0.0f ? delta : kNewDeltaShare * delta + kPreviousDeltaShare * s_SmoothedDelta;
    if (s_ClothScene == nullptr && !s_ClothsAwaitScene)
        return;
    // The hand-over of a cloth waiting for a scene creates one.
    s_ClothsAwaitScene = false;
    SkinnedMeshRenderer::SkinVisibleRenderers(false, &s_ClothRenderers);
    // The scene is looked at again only after the skinning pass, because that pass may have
    // created it or given it cloths.
    if (s_ClothScene != nullptr && s_ClothScene->getNbActors(PhysicsKit::kActorCloth) > 0)
    {
        SimulateClothScene(delta);
    }
    else if (s_ClothScene != nullptr)
    {
        Mutex::AutoLock lock(s_ClothMutex);
        s_ClothScene->release();
        s_ClothScene = nullptr;
    }
}

void SimulateClothScene(float delta)
{
    // The raw delta only decides whether to step; the step itself uses the smoothed one.
    if (GetGlobalPlayStateFlag() && delta > 0.0f && s_SmoothedDelta > 0.0f)
    {
        s_ClothTask.Init(*s_ClothScene);
        s_ClothScene->simulate(s_SmoothedDelta, &s_ClothTask);
        s_ClothTask.removeReference();
        // Blocks until the step has completed, so the fetch and read-back below work on finished
        // results.
        s_ClothTask.Wait();
    }
    s_ClothScene->fetchResults(true);
    const uint32_t count = s_ClothScene->getNbActors(PhysicsKit::kActorCloth);
    const size_t bytes = sizeof(PhysicsKit::Cloth*) * count;
    // With 8-byte pointers this holds 250 entries. 249 actors take 1992 bytes and use it; 250 take
    // 2000, which is not below the limit, and go to the heap.
    PhysicsKit::Cloth* stack[kStackActorBytes / sizeof(PhysicsKit::Cloth*)];
    PhysicsKit::Cloth** actors =
        bytes < kStackActorBytes ? stack : static_cast<PhysicsKit::Cloth**>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    const uint32_t written = s_ClothScene->getActors(PhysicsKit::kActorCloth, actors, count);
    for (uint32_t i = 0; i < written; ++i)
    {
        if (Tavix::Cloth* cloth = static_cast<Tavix::Cloth*>(actors[i]->userData))
            cloth->ReadBackParticles();
    }
    // The pointer differs from the stack array exactly when the list was allocated.
    if (actors != stack)
        TAVIX_FREE(MemoryLabel::TempAlloc, actors);
}

void ClothUpdateEnd()
{
    for (SkinnedMeshRenderer* renderer : s_ClothRenderers)
        renderer->UploadClothVertices();
    s_ClothRenderers.clear_dealloc();
}

// --- Registration ---------------------------------------------------------------------------------

void RegisterModule_Cloth(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeClothModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupClothModule, nullptr, nullptr);
}
