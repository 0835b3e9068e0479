/*
 * Publishes the raycaster base and keeps the list of enabled raycasters. Enabling a component puts
 * it in the shared list and disabling takes it out, so the list follows component state. Calls
 * that a subclass may answer go through managed slots instead of direct C++ calls, and ToString
 * uses the same route.
 */
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(UiRaycasterBase, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiRaycasterBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(CastPointer, void(PointerEventRecord*, HitList*), kVortanMethodAttrPublic);
    // The two abstract members have no C++ body, so native code reaches them only through
    // CastPointerOf and CastCameraOf.
    VORTAN_ABSTRACT_METHOD(get_castCamera, TavixEngine::Camera*(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_legacyPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_renderOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RaycasterRegistry, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "RaycasterRegistry",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(Register, kVortanMethodAttrPublic);
    VORTAN_METHOD(Unregister, kVortanMethodAttrPublic);
    VORTAN_METHOD(All, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void UiRaycasterBase::OnEnable()
{
    RaycasterRegistry::Register(this);
}

void UiRaycasterBase::OnDisable()
{
    RaycasterRegistry::Unregister(this);
}

void UiRaycasterBase::CastPointerOf(UiRaycasterBase* raycaster, PointerEventRecord* record, HitList* results)
{
    // The slot is looked up once, on the first call, and kept. The name and the argument count (2)
    // must match the abstract declaration in the class table.
    static VortanMethod* const s_Slot = DeclaredSlot<UiRaycasterBase>("CastPointer", 2);
    CallDeclaredSlot<void, PointerEventRecord*, HitList*>(s_Slot, raycaster, record, results);
}

TavixEngine::Camera* UiRaycasterBase::CastCameraOf(UiRaycasterBase* raycaster)
{
    static VortanMethod* const s_Slot = DeclaredSlot<UiRaycasterBase>("get_castCamera", 0);
    return CallDeclaredSlot<Camera*>(s_Slot, raycaster);
}

System::String* UiRaycasterBase::ToString()
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    text->AppendUtf8("object: ")->Append(ObjectLabel(get_gameObject()))->AppendUtf8("\n");
    // Camera and priorities are read through the slots, so the text shows what a subclass returns
    // and not this base's defaults.
    text->AppendUtf8("castCamera: ")->Append(ObjectLabel(CastCameraOf(this)))->AppendUtf8("\n");
    text->AppendUtf8("sortOrderPriority: ")->AppendInt(SortOrderPriorityOf(this))->AppendUtf8("\n");
    text->AppendUtf8("renderOrderPriority: ")->AppendInt(RenderOrderPriorityOf(this));
    return text->ToString();
}

void RaycasterRegistry::Register(UiRaycasterBase* raycaster)
{
    // A raycaster registered twice keeps its first position and appears once, so a single
    // Unregister removes it fully.
    if (!All()->Contains(raycaster))
        All()->Add(raycaster);
}

void RaycasterRegistry::Unregister(UiRaycasterBase* raycaster)
{
    // Removing an entry that is not in the list does nothing, and the others keep their order.
    All()->Remove(raycaster);
}

RaycasterRegistry::RaycasterList* RaycasterRegistry::All()
{
    // Created on first use, then shared by all callers. They get the live list, so a Register or
    // Unregister during a walk changes the list being walked.
    static RaycasterList* const s_Raycasters = RaycasterList::New();
    return s_Raycasters;
}
