#pragma once

#include <cstdint>
#include <limits>

#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/EventSystem/EventRecords.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::EventSystems
{
using HitList = System::Collections::Generic::List<RaycastResult>;

// The base of every raycaster: it appends the hits under a pointer and tells the event system how its
// hits rank against other raycasters'. Registered while enabled.
class UiRaycasterBase : public UiBehaviourBase
{
    VORTAN_CLASS(UiRaycasterBase, UiBehaviourBase)

public:
    static constexpr int32_t kLowestPriority = std::numeric_limits<int32_t>::min();

    UiRaycasterBase() {}

    int32_t get_legacyPriority() { return 0; }
    int32_t get_sortOrderPriority() { return kLowestPriority; }
    int32_t get_renderOrderPriority() { return kLowestPriority; }
    void OnEnable();
    void OnDisable();
    System::String* ToString();

    // The managed slots, so that a subclass's override answers.
    static void CastPointerOf(UiRaycasterBase* raycaster, PointerEventRecord* record, HitList* results);
    static Camera* CastCameraOf(UiRaycasterBase* raycaster);
    static int32_t SortOrderPriorityOf(UiRaycasterBase* raycaster)
    {
        return VortanCallVirtual<&UiRaycasterBase::get_sortOrderPriority>(raycaster);
    }
    static int32_t RenderOrderPriorityOf(UiRaycasterBase* raycaster)
    {
        return VortanCallVirtual<&UiRaycasterBase::get_renderOrderPriority>(raycaster);
    }
};

// The enabled raycasters in registration order. The event system walks All() itself, not a copy.
class RaycasterRegistry : public System::Object
{
    VORTAN_CLASS(RaycasterRegistry, System::Object)

public:
    using RaycasterList = System::Collections::Generic::List<UiRaycasterBase*>;

    static void Register(UiRaycasterBase* raycaster);
    static void Unregister(UiRaycasterBase* raycaster);
    static RaycasterList* All();
};
} // namespace TavixEngine::EventSystems
