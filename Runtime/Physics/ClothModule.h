#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

class Mutex;
class SkinnedMeshRenderer;
struct ModuleCallbacks;

// The cloth module: all cloths live in one kit cloth scene of their own, made on demand, stepped once
// per rendered frame from player-loop slot 69 with the smoothed frame delta, and released once it
// holds no cloth or before the physics scene goes. Main thread, apart from the kit's step.
class ClothModule : public ICloth
{
public:
    PhysicsKit::ClothScene* GetClothScene() override;
    void SetGravity(const Vector3f& gravity) override;
    void UpdateSkinnedCloth(Tavix::Cloth* cloth, void* vertices, void* normals, void* tangents, uint32_t stride, bool readBack) override;
    void StartUp() override;
    void ForgetClothScene() override;
    void ReleaseClothScene() override;
    bool GetClothBounds(const Tavix::Cloth* cloth, AABB& bounds) override;
};

// Shared by the cloth scene's release and the release of a cloth's kit objects (which may run on the
// deletion thread).
Mutex& GetClothMutex();
// The cloth scene without creating one.
PhysicsKit::ClothScene* PeekClothScene();
// 0 until the first cloth frame; then 0.7 × delta + 0.3 × the previous value.
float GetClothSmoothedDeltaTime();
void SetClothSmoothedDeltaTime(float value);
// The renderers the frame's cloth skinning pass handed over.
dynamic_array<SkinnedMeshRenderer*>& GetClothRenderers();

// Slot 69: on rendering frames with a valid device, ClothUpdateBegin then ClothUpdateEnd.
void ClothUpdateHook();
// The smoothed delta, the skinned hand-over and the step (or the scene's release when it is empty).
void ClothUpdateBegin();
void ClothUpdateBegin(float frameDelta);
// Simulation only while playing with a delta above 0; fetch and read-back every frame.
void SimulateClothScene(float frameDelta);
// Uploads the listed renderers' vertices with their bounds from the cloth; empties the list.
void ClothUpdateEnd();

void RegisterModule_Cloth(ModuleCallbacks& callbacks);
