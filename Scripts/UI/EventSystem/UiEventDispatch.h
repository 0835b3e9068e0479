#pragma once

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/VortanManagedException.h"
#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/Events/UiDispatchGenerics.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/EventSystem/EventReceivers.h"

namespace TavixEngine::EventSystems
{
template <class T>
using UiEventFunction = TavixEngine::UI::UiEventFunction<T>;
using ReceiverList = System::Collections::Generic::List<UiEventReceiver*>;
using TransformList = System::Collections::Generic::List<Transform*>;

// Delivers events to the receivers on an object, or on the nearest object up its parents that has one.
// There is no registration: any live component implementing the interface receives.
class UiEventDispatch : public System::Object
{
    VORTAN_CLASS(UiEventDispatch, System::Object)

    template <class Dispatch>
    friend struct TavixEngine::UI::UiDispatchGenerics;

public:
    using Handler = UiEventReceiver;
    using Generics = TavixEngine::UI::UiDispatchGenerics<UiEventDispatch>;
    static constexpr int32_t kAncestryCapacity = 30;

    // The seventeen callbacks, in table order.
    static UiEventFunction<HoverEnterReceiver*>* HoverEnterCall() { return Statics().hoverEnter; }
    static UiEventFunction<HoverExitReceiver*>* HoverExitCall() { return Statics().hoverExit; }
    static UiEventFunction<PressReceiver*>* PressCall() { return Statics().press; }
    static UiEventFunction<ReleaseReceiver*>* ReleaseCall() { return Statics().release; }
    static UiEventFunction<ClickReceiver*>* ClickCall() { return Statics().click; }
    static UiEventFunction<DragArmReceiver*>* DragArmCall() { return Statics().dragArm; }
    static UiEventFunction<DragStartReceiver*>* DragStartCall() { return Statics().dragStart; }
    static UiEventFunction<DragReceiver*>* DragCall() { return Statics().drag; }
    static UiEventFunction<DragEndReceiver*>* DragEndCall() { return Statics().dragEnd; }
    static UiEventFunction<DropReceiver*>* DropCall() { return Statics().drop; }
    static UiEventFunction<ScrollReceiver*>* ScrollCall() { return Statics().scroll; }
    static UiEventFunction<SelectedTickReceiver*>* SelectedTickCall() { return Statics().selectedTick; }
    static UiEventFunction<SelectReceiver*>* SelectCall() { return Statics().select; }
    static UiEventFunction<DeselectReceiver*>* DeselectCall() { return Statics().deselect; }
    static UiEventFunction<MoveReceiver*>* MoveCall() { return Statics().move; }
    static UiEventFunction<SubmitReceiver*>* SubmitCall() { return Statics().submit; }
    static UiEventFunction<CancelReceiver*>* CancelCall() { return Statics().cancel; }

    static TavixEngine::UI::UiObjectPool<ReceiverList*>* handlerListPool() { return Statics().handlerListPool; }
    // The outermost walk's list; a walk started inside a receiver of another takes one from the pool.
    static TransformList* ancestryList() { return Statics().ancestryList; }

    // Calls every receiver on the target in component order; a failing receiver is logged and the rest
    // still run. True when at least one receiver was found.
    template <class T>
    static bool SendTo(GameObject* target, UiEventRecordBase* record, UiEventFunction<T*>* callback)
    {
        ReceiverList* receivers = handlerListPool()->Get();
        CollectReceivers<T>(target, receivers);
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
        {
            UiEventReceiver* entry = receivers->get_Item(i);
            T* receiver = nullptr;
            try
            {
                receiver = VortanCast<T>(entry);
            }
            catch (const VortanManagedException& failure)
            {
                Debug::LogException(ConversionFailure(T::StaticClass(), entry, failure.Object()));
                continue;
            }
            try
            {
                VortanNotNull(callback)->Invoke(receiver, record);
            }
            catch (const VortanManagedException& failure)
            {
                Debug::LogException(failure.Object());
            }
        }
        const int32_t found = receivers->get_Count();
        handlerListPool()->Release(receivers);
        return found > 0;
    }
    // The first object from the root up (root first) that took the event, or null.
    template <class T>
    static GameObject* SendUpHierarchy(GameObject* root, UiEventRecordBase* record, UiEventFunction<T*>* callback)
    {
        return Generics::template DispatchUpHierarchy<T>(root, record, callback);
    }
    template <class T>
    static GameObject* FindReceiverUp(GameObject* root)
    {
        return Generics::template FindHandlerUpwards<T>(root);
    }
    template <class T>
    static bool HasReceiver(GameObject* gameObject)
    {
        ReceiverList* receivers = handlerListPool()->Get();
        CollectReceivers<T>(gameObject, receivers);
        const bool found = receivers->get_Count() > 0;
        handlerListPool()->Release(receivers);
        return found;
    }
    // The object's components that take T, enabled or not as AcceptsEvents decides, in component order.
    template <class T>
    static void CollectReceivers(GameObject* gameObject, ReceiverList* results)
    {
        Generics::template CollectHandlers<T>(gameObject, results);
    }
    // A behaviour takes events while it is active and enabled; any other implementing component always.
    template <class T>
    static bool AcceptsEvents(Component* component)
    {
        if (VortanAs<T>(component) == nullptr)
            return false;
        Behaviour* behaviour = VortanAs<Behaviour>(component);
        if (behaviour != nullptr && TavixEngine::Object::NotEqual(behaviour, nullptr))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }
    template <class R>
    static R* RequireRecordType(UiEventRecordBase* record)
    {
        return Generics::template RequireEventData<R>(record);
    }
    // The root's transform, then each parent up to the top; empty for a null root.
    static void CollectAncestry(GameObject* root, TransformList* chain);

private:
    struct StaticState
    {
        UiEventFunction<HoverEnterReceiver*>* hoverEnter;
        UiEventFunction<HoverExitReceiver*>* hoverExit;
        UiEventFunction<PressReceiver*>* press;
        UiEventFunction<ReleaseReceiver*>* release;
        UiEventFunction<ClickReceiver*>* click;
        UiEventFunction<DragArmReceiver*>* dragArm;
        UiEventFunction<DragStartReceiver*>* dragStart;
        UiEventFunction<DragReceiver*>* drag;
        UiEventFunction<DragEndReceiver*>* dragEnd;
        UiEventFunction<DropReceiver*>* drop;
        UiEventFunction<ScrollReceiver*>* scroll;
        UiEventFunction<SelectedTickReceiver*>* selectedTick;
        UiEventFunction<SelectReceiver*>* select;
        UiEventFunction<DeselectReceiver*>* deselect;
        UiEventFunction<MoveReceiver*>* move;
        UiEventFunction<SubmitReceiver*>* submit;
        UiEventFunction<CancelReceiver*>* cancel;
        TavixEngine::UI::UiObjectPool<ReceiverList*>* handlerListPool;
        TransformList* ancestryList;
    };
    // Made on first use, in the order above; static data, so the collector sees it.
    static StaticState& Statics();
    static System::Exception* ConversionFailure(VortanClass* wanted, UiEventReceiver* entry, System::Exception* inner);

    // The generic bodies' hooks.
    template <class T>
    static bool ShouldSendToComponent(Component* component)
    {
        return AcceptsEvents<T>(component);
    }
    template <class T>
    static bool CanHandleEvent(GameObject* gameObject)
    {
        return HasReceiver<T>(gameObject);
    }
    template <class T>
    static bool Execute(GameObject* gameObject, UiEventRecordBase* record, UiEventFunction<T*>* callback)
    {
        return SendTo<T>(gameObject, record, callback);
    }
    static void GetEventChain(GameObject* root, TransformList* chain) { CollectAncestry(root, chain); }
    static TransformList* InternalTransformList() { return ancestryList(); }
    static inline bool s_InternalTransformListInUse = false;
};
} // namespace TavixEngine::EventSystems
