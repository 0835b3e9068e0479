#include "Scripts/UI/EventSystem/TouchInputModule.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

namespace
{
constexpr const char* kTouchModuleObsolete = "Use the StandaloneInputModule: it handles touches.";
constexpr const char* kStandaloneActivationObsolete = "Use forceModuleActive instead.";
}

VORTAN_CLASS_BEGIN(TouchInputModule, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "TouchInputModule", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(System::ObsoleteAttribute, kTouchModuleObsolete);
    VORTAN_FIELD(previousMousePoint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentMousePoint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(forceModuleActive, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(forceModuleActive, TavixEngine::Serialization::FormerlySerializedAsAttribute,
                           "m_AllowActivationOnStandalone");
    VORTAN_METHOD(TickModule, kVortanMethodSlot);
    VORTAN_METHOD(IsSupportedHere, kVortanMethodSlot);
    VORTAN_METHOD(WantsActivation, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleDeactivated, kVortanMethodSlot);
    VORTAN_METHOD(ProcessFrame, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(UsesFakeTouches, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FakeTouchesFromMouse, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_allowActivationOnStandalone, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(get_allowActivationOnStandalone, System::ObsoleteAttribute, kStandaloneActivationObsolete);
    VORTAN_METHOD(set_allowActivationOnStandalone, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(set_allowActivationOnStandalone, System::ObsoleteAttribute, kStandaloneActivationObsolete);
    VORTAN_METHOD(get_forceModuleActive, kVortanMethodProperty);
    VORTAN_METHOD(set_forceModuleActive, kVortanMethodProperty);
VORTAN_CLASS_END()

void TouchInputModule::TickModule()
{
    previousMousePoint = currentMousePoint;
    currentMousePoint = AskInput<&UiInputSource::get_mousePosition>();
}

bool TouchInputModule::IsSupportedHere()
{
    return forceModuleActive || AskInput<&UiInputSource::get_touchSupported>();
}

bool TouchInputModule::WantsActivation()
{
    if (!UiInputModuleBase::WantsActivation())
        return false;
    if (forceModuleActive)
        return true;
    if (UsesFakeTouches())
        return AskInput<&UiInputSource::GetMouseButtonDown>(0) || (currentMousePoint - previousMousePoint).GetSqrMagnitude() > 0.0f;
    return AskInput<&UiInputSource::get_touchCount>() > 0;
}

void TouchInputModule::ProcessFrame()
{
    if (UsesFakeTouches())
        FakeTouchesFromMouse();
    else
        HandleTouches();
}

void TouchInputModule::FakeTouchesFromMouse()
{
    MouseButtonFrame* primary = CollectMouseStateOf(this, 0)->EntryFor(PointerButton::Primary)->frame;
    PointerEventRecord* record = primary->record;
    if (!HasUsablePosition(record))
        return;
    if (primary->WentDownThisFrame())
        record->moveDelta = Vector2(0.0f, 0.0f);
    HandleTouchPressRelease(record, primary->WentDownThisFrame(), primary->WentUpThisFrame());
    if (AskInput<&UiInputSource::GetMouseButton>(0))
    {
        HandlePointerMoveOf(this, record);
        HandlePointerDragOf(this, record);
    }
}

System::String* TouchInputModule::ToString()
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    const bool faked = UsesFakeTouches();
    text->AppendUtf8(faked ? "Touches faked from the mouse\n" : "Touches from the device\n");
    if (faked)
    {
        if (PointerEventRecord* mouse = LastPointerRecord(kPrimaryMouse))
            text->Append(mouse->ToString())->AppendUtf8("\n");
    }
    else
    {
        pointerRecords->ForEach([text](int32_t, PointerEventRecord* record) {
            if (record != nullptr)
                text->Append(record->ToString())->AppendUtf8("\n");
        });
    }
    return text->ToString();
}
