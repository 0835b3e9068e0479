#pragma once

#include <cstdint>
#include <utility>

#include "Scripts/UI/EventSystem/EventRecords.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"
#include "Scripts/UI/EventSystem/UiInputSource.h"

namespace TavixEngine::EventSystems
{
using HitList = System::Collections::Generic::List<RaycastResult>;

// The base of every input module: the contract through which the event system refreshes, chooses and
// runs modules, the records modules reuse, and the algorithms every pointer module shares. Modules read
// input only through their UiInputSource.
class UiInputModuleBase : public UiBehaviourBase
{
    VORTAN_CLASS(UiInputModuleBase, UiBehaviourBase)

public:
    static constexpr float kDefaultMoveDeadZone = 0.6f;

    UiInputModuleBase() : hitCache(HitList::New()) {}

    // Slots added after the base's; ProcessFrame has no body here.
    AxisEventRecord* MoveRecordFor(float x, float y, float deadZone);
    UiEventRecord* SharedEventRecord();
    bool PointerHasHoverTarget(int32_t) { return false; }
    bool WantsActivation() { return get_isActiveAndEnabled(); }
    void OnModuleDeactivated() {}
    void OnModuleActivated() {}
    void TickModule() {}
    bool IsSupportedHere() { return true; }

    void OnEnable();
    void OnDisable();
    UiInputSource* InputSource();
    // Asks the input source through its managed slot, so that a subclass's override answers.
    template <auto Member, class... Args>
    decltype(auto) AskInput(Args&&... args)
    {
        return VortanCallVirtual<Member>(InputSource(), std::forward<Args>(args)...);
    }
    EventSystem* get_eventSystem() { return eventSystem; }

    static RaycastResult FirstValidHit(HitList* hits);
    static NavDirection ClassifyMoveDirection(float x, float y) { return ClassifyMoveDirection(x, y, kDefaultMoveDeadZone); }
    static NavDirection ClassifyMoveDirection(float x, float y, float deadZone);
    static GameObject* CommonAncestor(GameObject* a, GameObject* b);
    // Exits before enters, each from the deepest object up; objects above the common ancestor keep
    // their hover and hear nothing.
    void UpdateHoverTarget(PointerEventRecord* record, GameObject* newTarget);

    // Through the managed slots, so that a subclass's override runs.
    static void ProcessFrameOf(UiInputModuleBase* module);
    static bool WantsActivationOf(UiInputModuleBase* module)
    {
        return VortanCallVirtual<&UiInputModuleBase::WantsActivation>(module);
    }
    static bool IsSupportedHereOf(UiInputModuleBase* module)
    {
        return VortanCallVirtual<&UiInputModuleBase::IsSupportedHere>(module);
    }
    static void TickModuleOf(UiInputModuleBase* module) { VortanCallVirtual<&UiInputModuleBase::TickModule>(module); }
    static void OnModuleActivatedOf(UiInputModuleBase* module)
    {
        VortanCallVirtual<&UiInputModuleBase::OnModuleActivated>(module);
    }
    static void OnModuleDeactivatedOf(UiInputModuleBase* module)
    {
        VortanCallVirtual<&UiInputModuleBase::OnModuleDeactivated>(module);
    }
    static bool PointerHasHoverTargetOf(UiInputModuleBase* module, int32_t pointerNumber)
    {
        return VortanCallVirtual<&UiInputModuleBase::PointerHasHoverTarget>(module, pointerNumber);
    }

    HitList* hitCache;
    AxisEventRecord* moveRecord = nullptr;
    EventSystem* eventSystem = nullptr;
    UiEventRecord* sharedRecord = nullptr;
    UiInputSource* defaultInput = nullptr;
};
} // namespace TavixEngine::EventSystems
