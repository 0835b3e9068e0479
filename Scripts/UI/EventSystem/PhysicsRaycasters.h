#pragma once

#include <cstdint>

#include "Scripts/EngineApi/LayerMask.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"

namespace TavixEngine::EventSystems
{
// Casts the pointer through its camera into the 3D physics world; hits arrive nearest first.
class PhysicsRaycaster : public UiRaycasterBase
{
    VORTAN_CLASS(PhysicsRaycaster, UiRaycasterBase)

public:
    static constexpr int32_t kDepthWithoutCamera = 0xFFFFFF;
    static constexpr int32_t kEveryLayer = -1;

    PhysicsRaycaster() {}

    // The camera on this object, or the main camera when the object has none.
    Camera* get_castCamera();
    int32_t get_CameraDepthOrder();
    int32_t get_EffectiveMask();
    LayerMask get_hitLayerMask() { return hitLayerMask; }
    void set_hitLayerMask(LayerMask value) { hitLayerMask = value; }
    void CastPointer(PointerEventRecord* record, HitList* results);

    Camera* cachedCamera = nullptr;
    LayerMask hitLayerMask{kEveryLayer};

protected:
    // The camera's ray through the pointer and how far it reaches; false when there is nothing to cast
    // (no camera, a pointer off the number line, clip planes that make no forward range).
    bool PointerRay(PointerEventRecord* record, Camera*& camera, Ray& ray, float& maxDistance);
};

// The same cast into the 2D physics world; hits keep the query's order and carry the sorting of the
// renderer on the hit object.
class Physics2DRaycaster : public PhysicsRaycaster
{
    VORTAN_CLASS(Physics2DRaycaster, PhysicsRaycaster)

public:
    Physics2DRaycaster() {}

    void CastPointer(PointerEventRecord* record, HitList* results);
};
} // namespace TavixEngine::EventSystems
