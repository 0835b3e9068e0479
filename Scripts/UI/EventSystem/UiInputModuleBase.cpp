#include "Scripts/UI/EventSystem/UiInputModuleBase.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(UiInputModuleBase, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiInputModuleBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, EventSystem::StaticClass());
    VORTAN_FIELD(hitCache, kVortanFieldAttrFamily);
    VORTAN_FIELD(moveRecord, kVortanFieldAttrPrivate);
    VORTAN_FIELD(eventSystem, kVortanFieldAttrFamily);
    VORTAN_FIELD(sharedRecord, kVortanFieldAttrPrivate);
    VORTAN_FIELD(defaultInput, kVortanFieldAttrPrivate);
    VORTAN_ABSTRACT_METHOD(ProcessFrame, void(), kVortanMethodAttrPublic);
    VORTAN_METHOD(MoveRecordFor, kVortanMethodSlot);
    VORTAN_METHOD(SharedEventRecord, kVortanMethodSlot);
    VORTAN_METHOD(PointerHasHoverTarget, kVortanMethodSlot);
    VORTAN_METHOD(WantsActivation, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleDeactivated, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleActivated, kVortanMethodSlot);
    VORTAN_METHOD(TickModule, kVortanMethodSlot);
    VORTAN_METHOD(IsSupportedHere, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(InputSource, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_eventSystem, kVortanMethodAttrFamily | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(FirstValidHit, kVortanMethodAttrFamily);
    VORTAN_METHOD_OVERLOAD(ClassifyMoveDirection, NavDirection (*)(float, float), kVortanMethodAttrFamily);
    VORTAN_METHOD_OVERLOAD(ClassifyMoveDirection, NavDirection (*)(float, float, float), kVortanMethodAttrFamily);
    VORTAN_METHOD(CommonAncestor, kVortanMethodAttrFamily);
    VORTAN_METHOD(UpdateHoverTarget, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

void UiInputModuleBase::ProcessFrameOf(UiInputModuleBase* module)
{
    static VortanMethod* const s_Slot = DeclaredSlot<UiInputModuleBase>("ProcessFrame", 0);
    CallDeclaredSlot<void>(s_Slot, module);
}

AxisEventRecord* UiInputModuleBase::MoveRecordFor(float x, float y, float deadZone)
{
    if (moveRecord == nullptr)
        moveRecord = VortanNew<AxisEventRecord>(eventSystem);
    moveRecord->ClearConsumed();
    moveRecord->moveAxes = Vector2(x, y);
    moveRecord->direction = ClassifyMoveDirection(x, y, deadZone);
    return moveRecord;
}

UiEventRecord* UiInputModuleBase::SharedEventRecord()
{
    if (sharedRecord == nullptr)
        sharedRecord = VortanNew<UiEventRecord>(eventSystem);
    sharedRecord->ClearConsumed();
    return sharedRecord;
}

void UiInputModuleBase::OnEnable()
{
    eventSystem = VortanNotNull(get_gameObject())->GetComponentOfType<EventSystem>();
    VortanNotNull(eventSystem)->RefreshModuleList();
}

void UiInputModuleBase::OnDisable()
{
    VortanNotNull(eventSystem)->RefreshModuleList();
}

UiInputSource* UiInputModuleBase::InputSource()
{
    if (TavixEngine::Object::IsAlive(defaultInput))
        return defaultInput;
    auto* sources = TavixEngine::UI::UiListPool<UiInputSource*>::Get();
    get_gameObject()->GetComponentsIntoList<UiInputSource>(sources);
    defaultInput = nullptr;
    for (UiInputSource* source : *sources)
    {
        // A subclass is some other module's override; only the plain source is shared.
        if (TavixEngine::Object::IsAlive(source) && source->m_VortanClass == UiInputSource::StaticClass())
        {
            defaultInput = source;
            break;
        }
    }
    TavixEngine::UI::UiListPool<UiInputSource*>::Release(sources);
    if (defaultInput == nullptr)
        defaultInput = get_gameObject()->AddComponentOfType<UiInputSource>();
    return defaultInput;
}

RaycastResult UiInputModuleBase::FirstValidHit(HitList* hits)
{
    for (const RaycastResult& hit : *VortanNotNull(hits))
    {
        if (TavixEngine::Object::NotEqual(hit.m_GameObject, nullptr))
            return hit;
    }
    return RaycastResult{};
}

NavDirection UiInputModuleBase::ClassifyMoveDirection(float x, float y, float deadZone)
{
    // A broken controller or a bad replay must not move the selection.
    if (!std::isfinite(x) || !std::isfinite(y))
        return NavDirection::NoDirection;
    if (x * x + y * y < deadZone * deadZone)
        return NavDirection::NoDirection;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavDirection::Rightward : NavDirection::Leftward;
    return y > 0.0f ? NavDirection::Upward : NavDirection::Downward;
}

TavixEngine::GameObject* UiInputModuleBase::CommonAncestor(GameObject* a, GameObject* b)
{
    if (TavixEngine::Object::Equal(a, nullptr) || TavixEngine::Object::Equal(b, nullptr))
        return nullptr;
    for (Transform* first = a->get_transform(); TavixEngine::Object::NotEqual(first, nullptr); first = first->GetParent())
    {
        for (Transform* second = b->get_transform(); TavixEngine::Object::NotEqual(second, nullptr); second = second->GetParent())
        {
            if (first == second)
                return first->get_gameObject();
        }
    }
    return nullptr;
}

void UiInputModuleBase::UpdateHoverTarget(PointerEventRecord* record, GameObject* newTarget)
{
    VortanNotNull(record);
    System::Collections::Generic::List<GameObject*>* chain = VortanNotNull(record->hoverChain);
    if (TavixEngine::Object::Equal(newTarget, nullptr) || TavixEngine::Object::Equal(record->hoverTarget, nullptr))
    {
        for (int32_t i = 0; i < chain->get_Count(); ++i)
            UiEventDispatch::SendTo(chain->get_Item(i), record, UiEventDispatch::HoverExitCall());
        chain->Clear();
        if (TavixEngine::Object::Equal(newTarget, nullptr))
        {
            record->hoverTarget = nullptr;
            return;
        }
    }
    if (TavixEngine::Object::Equal(record->hoverTarget, newTarget))
        return;
    GameObject* common = CommonAncestor(record->hoverTarget, newTarget);
    Transform* stop = TavixEngine::Object::NotEqual(common, nullptr) ? common->get_transform() : nullptr;
    if (TavixEngine::Object::NotEqual(record->hoverTarget, nullptr))
    {
        for (Transform* t = record->hoverTarget->get_transform(); TavixEngine::Object::NotEqual(t, nullptr) && t != stop; t = t->GetParent())
        {
            GameObject* passed = t->get_gameObject();
            UiEventDispatch::SendTo(passed, record, UiEventDispatch::HoverExitCall());
            chain->Remove(passed);
        }
    }
    record->hoverTarget = newTarget;
    for (Transform* t = newTarget->get_transform(); TavixEngine::Object::NotEqual(t, nullptr) && t != stop; t = t->GetParent())
    {
        GameObject* passed = t->get_gameObject();
        UiEventDispatch::SendTo(passed, record, UiEventDispatch::HoverEnterCall());
        chain->Add(passed);
    }
}
