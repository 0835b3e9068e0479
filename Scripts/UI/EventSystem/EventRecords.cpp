/*
 * Implements the hit and event records and registers them, with their enums, for scripts. A record
 * keeps no selection or input module of its own: it asks the event system it was built with, and a
 * selection change passes the record along for the receivers. The pointer record holds two hits by
 * value, the current one and the one of the press, and derives its cameras from their raycasters.
 * Engine objects are compared through Object::Equal and NotEqual, which count a destroyed object
 * as null. The text forms share a few small helpers that write one labelled row each.
 */
#include "Scripts/UI/EventSystem/EventRecords.h"

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;
using System::Text::StringBuilder;

VORTAN_ENUM_BEGIN(NavDirection, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "NavDirection", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Leftward);
    VORTAN_ENUM_VALUE(Upward);
    VORTAN_ENUM_VALUE(Rightward);
    VORTAN_ENUM_VALUE(Downward);
    VORTAN_ENUM_VALUE(NoDirection);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(PointerButton, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "PointerButton", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Primary);
    VORTAN_ENUM_VALUE(Secondary);
    VORTAN_ENUM_VALUE(Tertiary);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(RaycastResult, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "RaycastResult",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_GameObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(raycaster, kVortanFieldAttrPublic);
    VORTAN_FIELD(hitDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(hitIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(drawDepth, kVortanFieldAttrPublic);
    VORTAN_FIELD(sortLayerId, kVortanFieldAttrPublic);
    VORTAN_FIELD(sortOrderInLayer, kVortanFieldAttrPublic);
    VORTAN_FIELD(worldPosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(worldNormal, kVortanFieldAttrPublic);
    VORTAN_FIELD(screenPoint, kVortanFieldAttrPublic);
    VORTAN_METHOD(IsUsable, kVortanMethodAttrPublic);
    VORTAN_METHOD(ResetHit, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(UiEventRecord, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiEventRecord", kVortanTypeAttrPublic)
    VORTAN_FIELD(eventSystem, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(ActiveModule, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_Selection, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_Selection, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AxisEventRecord, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "AxisEventRecord", kVortanTypeAttrPublic)
    VORTAN_FIELD(moveAxes, kVortanFieldAttrPublic);
    VORTAN_FIELD(direction, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PointerEventRecord, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "PointerEventRecord",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(hoverTarget, kVortanFieldAttrPublic);
    // Private for scripts, which go through the get and set pair below; the setter is what keeps
    // previousPressTarget in step, so a direct write to the field skips that.
    VORTAN_FIELD(pressTarget, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousPressTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(rawPressObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(dragTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(pointerCurrentRaycast, kVortanFieldAttrPublic);
    VORTAN_FIELD(pointerPressRaycast, kVortanFieldAttrPublic);
    VORTAN_FIELD(hoverChain, kVortanFieldAttrPublic);
    VORTAN_FIELD(clickArmed, kVortanFieldAttrPublic);
    VORTAN_FIELD(pointerNumber, kVortanFieldAttrPublic);
    VORTAN_FIELD(screenPoint, kVortanFieldAttrPublic);
    VORTAN_FIELD(moveDelta, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressPoint, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastClickTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(clickStreak, kVortanFieldAttrPublic);
    VORTAN_FIELD(wheelDelta, kVortanFieldAttrPublic);
    VORTAN_FIELD(applyDragThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(isDragging, kVortanFieldAttrPublic);
    VORTAN_FIELD(buttonKind, kVortanFieldAttrPublic);
    VORTAN_METHOD(get_pressTarget, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_pressTarget, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(hoverCamera, kVortanMethodAttrPublic);
    VORTAN_METHOD(pressCamera, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsMoving, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsWheeling, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

System::String* TavixEngine::EventSystems::ObjectLabel(TavixEngine::Object* object)
{
    // The plain null test has to come first: it separates "null" from "missing", and only a live
    // object is asked for its name.
    if (object == nullptr)
        return System::String::New("null");
    if (!TavixEngine::Object::IsAlive(object))
        return System::String::New("missing");
    return object->get_name();
}

// --- RaycastResult ---------------------------------------------------------------------------------------
bool RaycastResult::IsUsable() const
{
    // NotEqual also fails for a destroyed object, so a hit kept from an earlier frame stops being
    // usable once its object or raycaster is destroyed.
    return TavixEngine::Object::NotEqual(raycaster, nullptr) && TavixEngine::Object::NotEqual(m_GameObject, nullptr);
}

// Writes every field, since the struct has no default member values. The result is not the same as
// a zeroed RaycastResult{}: the normal points up, (0, 1, 0).
void RaycastResult::ResetHit()
{
    m_GameObject = nullptr;
    raycaster = nullptr;
    hitDistance = 0.0f;
    hitIndex = 0.0f;
    drawDepth = 0;
    sortLayerId = 0;
    sortOrderInLayer = 0;
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
    worldPosition = Vector3(0.0f, 0.0f, 0.0f);
    screenPoint = Vector2(0.0f, 0.0f);
}

namespace
{
// Appends one row such as "drawDepth: 3" with its line break, and returns the builder for
// chaining.
StringBuilder* Line(StringBuilder* text, const char* label, System::String* value)
{
    return text->AppendUtf8(label)->AppendUtf8(": ")->Append(value)->AppendUtf8("\n");
}

// Numbers and flags are boxed so that the runtime's own ToString for the type formats them, as it
// would for a script.
System::String* FloatText(float value)
{
    return VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(value));
}

System::String* IntText(int32_t value)
{
    return VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(value));
}

System::String* BoolText(bool value)
{
    return VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(value));
}
} // namespace

System::String* RaycastResult::ToString() const
{
    if (!IsUsable())
        return System::String::New("");
    StringBuilder* text = StringBuilder::New();
    // The name can be read directly because IsUsable has just ruled out a null or destroyed
    // object.
    Line(text, "object", m_GameObject->get_name());
    Line(text, "raycaster", ObjectLabel(raycaster));
    Line(text, "hitDistance", FloatText(hitDistance));
    Line(text, "hitIndex", FloatText(hitIndex));
    Line(text, "drawDepth", IntText(drawDepth));
    Line(text, "worldNormal", worldNormal.ToString());
    Line(text, "worldPosition", worldPosition.ToString());
    Line(text, "screenPoint", screenPoint.ToString());
    // The two priorities are not stored in the hit. They are asked of the raycaster now, so they
    // show its present values and not those at the time of the cast.
    Line(text, "sortOrderPriority", IntText(UiRaycasterBase::SortOrderPriorityOf(raycaster)));
    Line(text, "renderOrderPriority", IntText(UiRaycasterBase::RenderOrderPriorityOf(raycaster)));
    Line(text, "sortLayerId", IntText(sortLayerId));
    Line(text, "sortOrderInLayer", IntText(sortOrderInLayer));
    return text->ToString();
}

// --- records ---------------------------------------------------------------------------------------------
UiInputModuleBase* UiEventRecord::ActiveModule()
{
    return VortanNotNull(eventSystem)->get_ActiveModule();
}

TavixEngine::GameObject* UiEventRecord::get_Selection()
{
    return VortanNotNull(eventSystem)->get_currentSelection();
}

void UiEventRecord::set_Selection(GameObject* value)
{
    // Passes this record on, so the deselect and select receivers get it. During a running
    // selection change the event system logs and drops the request, and get_Selection then does
    // not return the value set here.
    VortanNotNull(eventSystem)->ChangeSelection(value, this);
}

PointerEventRecord::PointerEventRecord(EventSystem* system)
    : UiEventRecord(system), hoverChain(System::Collections::Generic::List<GameObject*>::New())
{
    // Both hits start in the reset state, so a new record has no usable hit and both of its
    // cameras are null.
    pointerCurrentRaycast.ResetHit();
    pointerPressRaycast.ResetHit();
}

// Starting from none, setting A, then B, then null leaves previousPressTarget at B and pressTarget
// at null. Setting null once more returns early, so B is still remembered.
void PointerEventRecord::set_pressTarget(GameObject* value)
{
    if (TavixEngine::Object::Equal(pressTarget, value))
        return;
    previousPressTarget = pressTarget;
    pressTarget = value;
}

// The camera belongs to the raycaster that made the hit. The answer is null without a live
// raycaster, and a raycaster may also have no camera, so callers must expect null.
TavixEngine::Camera* PointerEventRecord::CameraOf(const RaycastResult& hit)
{
    if (TavixEngine::Object::Equal(hit.raycaster, nullptr))
        return nullptr;
    return UiRaycasterBase::CastCameraOf(hit.raycaster);
}

System::String* PointerEventRecord::ToString()
{
    StringBuilder* text = StringBuilder::New();
    Line(text, "screenPoint", screenPoint.ToString());
    Line(text, "moveDelta", moveDelta.ToString());
    Line(text, "clickArmed", BoolText(clickArmed));
    Line(text, "hoverTarget", ObjectLabel(hoverTarget));
    Line(text, "pressTarget", ObjectLabel(pressTarget));
    Line(text, "previousPressTarget", ObjectLabel(previousPressTarget));
    Line(text, "dragTarget", ObjectLabel(dragTarget));
    Line(text, "applyDragThreshold", BoolText(applyDragThreshold));
    // An unusable hit adds no text, but its heading stays. Either way a blank line separates the
    // two hits: the rows of a usable one already end in a line break before this one is added.
    text->AppendUtf8("current hit:\n")->Append(pointerCurrentRaycast.ToString())->AppendUtf8("\n");
    text->AppendUtf8("press hit:\n")->Append(pointerPressRaycast.ToString());
    return text->ToString();
}
