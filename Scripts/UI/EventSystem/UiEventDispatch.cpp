#include "Scripts/UI/EventSystem/UiEventDispatch.h"

#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(UiEventDispatch, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiEventDispatch",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(CollectAncestry, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// Pointer and navigation callbacks check the record's type; the others take any UI record as it is.
template <class R>
R* AsRecord(UiEventRecordBase* record)
{
    if constexpr (std::is_same_v<R, UiEventRecord>)
        return VortanCast<UiEventRecord>(record);
    else
        return UiEventDispatch::RequireRecordType<R>(record);
}

template <class I>
UiEventFunction<I*>* MakeCall()
{
    return VortanDelegateForCallable<UiEventFunction<I*>, void, I*, UiEventRecordBase*>(
        [](I* receiver, UiEventRecordBase* record) { I::Deliver(receiver, AsRecord<typename I::RecordType>(record)); });
}
} // namespace

UiEventDispatch::StaticState& UiEventDispatch::Statics()
{
    static StaticState s_State = [] {
        StaticState state{};
        state.hoverEnter = MakeCall<HoverEnterReceiver>();
        state.hoverExit = MakeCall<HoverExitReceiver>();
        state.press = MakeCall<PressReceiver>();
        state.release = MakeCall<ReleaseReceiver>();
        state.click = MakeCall<ClickReceiver>();
        state.dragArm = MakeCall<DragArmReceiver>();
        state.dragStart = MakeCall<DragStartReceiver>();
        state.drag = MakeCall<DragReceiver>();
        state.dragEnd = MakeCall<DragEndReceiver>();
        state.drop = MakeCall<DropReceiver>();
        state.scroll = MakeCall<ScrollReceiver>();
        state.selectedTick = MakeCall<SelectedTickReceiver>();
        state.select = MakeCall<SelectReceiver>();
        state.deselect = MakeCall<DeselectReceiver>();
        state.move = MakeCall<MoveReceiver>();
        state.submit = MakeCall<SubmitReceiver>();
        state.cancel = MakeCall<CancelReceiver>();
        using Pool = TavixEngine::UI::UiObjectPool<ReceiverList*>;
        state.handlerListPool = VortanNew<Pool>(
            nullptr, VortanDelegateForCallable<Pool::Action, void, ReceiverList*>([](ReceiverList* list) { VortanNotNull(list)->Clear(); }));
        state.ancestryList = TransformList::New();
        state.ancestryList->_items = System::ArrayOf<Transform*>::New(kAncestryCapacity);
        return state;
    }();
    return s_State;
}

void UiEventDispatch::CollectAncestry(GameObject* root, TransformList* chain)
{
    VortanNotNull(chain)->Clear();
    if (TavixEngine::Object::Equal(root, nullptr))
        return;
    for (Transform* transform = root->get_transform(); TavixEngine::Object::NotEqual(transform, nullptr);
         transform = transform->GetParent())
        chain->Add(transform);
}

System::Exception* UiEventDispatch::ConversionFailure(VortanClass* wanted, UiEventReceiver* entry, System::Exception* inner)
{
    const std::string actual = entry != nullptr ? VortanClassFullName(entry->m_VortanClass) : std::string("null");
    const std::string text = "Type " + actual + " was collected as a receiver of " + VortanClassFullName(wanted) +
                             " but does not implement it.";
    System::Exception* failure = VortanNewException<System::Exception>(text.c_str());
    failure->_innerException = inner;
    return failure;
}
