/*
 * Turns named axes and buttons, touches and the mouse into UI events, one pass per ProcessFrame.
 * The selected object is served first with its tick, a move, then submit or cancel, and a consumed
 * stage holds back the navigation stages after it. Pointers come next whatever navigation did,
 * with touches taking precedence over the mouse. Mouse work runs on the button frames collected by
 * the pointer base, while the event system holds the selection that navigation acts on. TickModule
 * has to sample the mouse before WantsActivation can notice movement.
 */
#include "Scripts/UI/EventSystem/StandaloneInputModule.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;


namespace
{
constexpr const char* kMobileActivationObsolete = "Use forceModuleActive instead.";
constexpr const char* kPointerModeObsolete = "The module handles mouse and keyboard together.";
}

VORTAN_CLASS_BEGIN(StandaloneInputModule, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "StandaloneInputModule",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Standalone Input Module");
    using FormerName = TavixEngine::Serialization::FormerlySerializedAsAttribute;
    // The fields without SerializeField are working state rebuilt as frames run; the ones marked
    // with it further down are settings.
    VORTAN_FIELD(lastMoveTime, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastMoveAxes, kVortanFieldAttrPrivate);
    VORTAN_FIELD(moveRunLength, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousMousePoint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentMousePoint, kVortanFieldAttrPrivate);
    VORTAN_FIELD(horizontalAxisName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(verticalAxisName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(submitButtonName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(cancelButtonName, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(moveActionsPerSecond, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(moveRepeatDelay, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(forceModuleActive, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Lets data saved under the older field name load into this flag.
    VORTAN_FIELD_ATTRIBUTE(forceModuleActive, FormerName, "m_AllowActivationOnMobileDevice");
    VORTAN_METHOD(TickModule, kVortanMethodSlot);
    VORTAN_METHOD(IsSupportedHere, kVortanMethodSlot);
    VORTAN_METHOD(WantsActivation, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleActivated, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleDeactivated, kVortanMethodSlot);
    VORTAN_METHOD(ProcessFrame, kVortanMethodSlot);
    // Registered as a hook because HandleMouse calls it virtually, so a derived class can turn
    // selection by hovering on.
    VORTAN_METHOD(SelectUnderPointer, kVortanMethodHook);
    VORTAN_METHOD(get_allowActivationOnMobileDevice, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(get_allowActivationOnMobileDevice, System::ObsoleteAttribute, kMobileActivationObsolete);
    VORTAN_METHOD(set_allowActivationOnMobileDevice, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(set_allowActivationOnMobileDevice, System::ObsoleteAttribute, kMobileActivationObsolete);
    VORTAN_METHOD(get_forceModuleActive, kVortanMethodProperty);
    VORTAN_METHOD(set_forceModuleActive, kVortanMethodProperty);
    VORTAN_METHOD(get_pointerMode, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(get_pointerMode, System::ObsoleteAttribute, kPointerModeObsolete);
    VORTAN_METHOD(get_moveActionsPerSecond, kVortanMethodProperty);
    VORTAN_METHOD(set_moveActionsPerSecond, kVortanMethodProperty);
    VORTAN_METHOD(get_moveRepeatDelay, kVortanMethodProperty);
    VORTAN_METHOD(set_moveRepeatDelay, kVortanMethodProperty);
    VORTAN_METHOD(get_horizontalAxisName, kVortanMethodProperty);
    VORTAN_METHOD(set_horizontalAxisName, kVortanMethodProperty);
    VORTAN_METHOD(get_verticalAxisName, kVortanMethodProperty);
    VORTAN_METHOD(set_verticalAxisName, kVortanMethodProperty);
    VORTAN_METHOD(get_submitButtonName, kVortanMethodProperty);
    VORTAN_METHOD(set_submitButtonName, kVortanMethodProperty);
    VORTAN_METHOD(get_cancelButtonName, kVortanMethodProperty);
    VORTAN_METHOD(set_cancelButtonName, kVortanMethodProperty);
VORTAN_CLASS_END()

StandaloneInputModule::StandaloneInputModule()
    : horizontalAxisName(System::String::New("Horizontal")), verticalAxisName(System::String::New("Vertical")),
      submitButtonName(System::String::New("Submit")), cancelButtonName(System::String::New("Cancel"))
{
}

// --- module contract -------------------------------------------------------------------------------------
void StandaloneInputModule::TickModule()
{
    // The old sample must be moved aside before the new one is read, or the two points would
    // always match and mouse movement could never wake the module.
    previousMousePoint = currentMousePoint;
    currentMousePoint = AskInput<&UiInputSource::get_mousePosition>();
}

bool StandaloneInputModule::IsSupportedHere()
{
    // Either a mouse or touch support is enough. With neither, as on a device with buttons alone,
    // the module counts as supported only when forced.
    return forceModuleActive || AskInput<&UiInputSource::get_mousePresent>() || AskInput<&UiInputSource::get_touchSupported>();
}

bool StandaloneInputModule::WantsActivation()
{
    // The base's refusal is final: even forceModuleActive is not looked at after it.
    if (!UiInputModuleBase::WantsActivation())
        return false;
    // Any one sign of input is enough. Axes count in either direction, and the smallest mouse
    // movement counts: from (100, 50) to (103, 54) the squared distance is 9 + 16 = 25, above 0.
    return forceModuleActive || AskInput<&UiInputSource::GetButtonDown>(submitButtonName) || AskInput<&UiInputSource::GetButtonDown>(cancelButtonName) ||
           !Mathf::Approximately(AskInput<&UiInputSource::GetAxisRaw>(horizontalAxisName), 0.0f) ||
           !Mathf::Approximately(AskInput<&UiInputSource::GetAxisRaw>(verticalAxisName), 0.0f) ||
           (currentMousePoint - previousMousePoint).GetSqrMagnitude() > 0.0f || AskInput<&UiInputSource::GetMouseButtonDown>(0) ||
           AskInput<&UiInputSource::get_touchCount>() > 0;
}

void StandaloneInputModule::OnModuleActivated()
{
    // Both points start equal, so movement made before activation is not taken for new movement.
    currentMousePoint = AskInput<&UiInputSource::get_mousePosition>();
    previousMousePoint = currentMousePoint;
    GameObject* selection = VortanNotNull(eventSystem)->get_currentSelection();
    if (TavixEngine::Object::Equal(selection, nullptr))
        selection = eventSystem->get_initialSelection();
    eventSystem->ChangeSelection(selection, SharedEventRecord());
}

// --- the frame -------------------------------------------------------------------------------------------
void StandaloneInputModule::ProcessFrame()
{
    // Sent even when navigation events are off; its result only decides whether navigation may
    // follow.
    bool handled = SendSelectedTick();
    if (VortanNotNull(eventSystem)->get_navigationEventsEnabled())
    {
        if (!handled)
            handled = SendNavigationMove();
        if (!handled)
            SendSubmitCancel();
    }
    // HandleTouches always runs, and the mouse is asked about only when it returns false.
    if (!HandleTouches() && AskInput<&UiInputSource::get_mousePresent>())
        HandleMouse(0);
}

bool StandaloneInputModule::SendSelectedTick()
{
    // Without a selection nothing is consumed, so navigation still gets its turn.
    GameObject* selected = VortanNotNull(eventSystem)->get_currentSelection();
    if (selected == nullptr)
        return false;
    UiEventRecord* record = SharedEventRecord();
    UiEventDispatch::SendTo(selected, record, UiEventDispatch::SelectedTickCall());
    return record->IsConsumed();
}

TavixEngine::Vector2 StandaloneInputModule::ReadRawMove()
{
    // The sign comes from the axis and not from the button. On the frame of a press 0.3 becomes 1
    // and -0.2 becomes -1, but exactly 0 stays 0 and SendNavigationMove then sees no input on that
    // axis.
    Vector2 move(AskInput<&UiInputSource::GetAxisRaw>(horizontalAxisName), AskInput<&UiInputSource::GetAxisRaw>(verticalAxisName));
    // A key press moves a whole step even where the axis ramps up.
    if (AskInput<&UiInputSource::GetButtonDown>(horizontalAxisName))
        move.x = move.x < 0.0f ? -1.0f : (move.x > 0.0f ? 1.0f : 0.0f);
    if (AskInput<&UiInputSource::GetButtonDown>(verticalAxisName))
        move.y = move.y < 0.0f ? -1.0f : (move.y > 0.0f ? 1.0f : 0.0f);
    return move;
}

bool StandaloneInputModule::SendNavigationMove()
{
    // Unscaled time keeps the repeat pace independent of the game's time scale.
    const float now = Time::get_unscaledTime();
    const Vector2 move = ReadRawMove();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        // Ends the run, so the next push is not held to the long repeat delay. lastMoveTime stays,
        // so a push without a button press still waits the short interval.
        moveRunLength = 0;
        return false;
    }
    const bool atOnce = AskInput<&UiInputSource::GetButtonDown>(horizontalAxisName) || AskInput<&UiInputSource::GetButtonDown>(verticalAxisName);
    // A positive dot product means less than a quarter turn from the last move sent. After (1, 0),
    // a move of (0.5, 0.5) gives 0.5 and is similar, while (0, 1) gives 0 and is not.
    const bool similar = Vector2::Dot(move, lastMoveAxes) > 0.0f;
    if (!atOnce)
    {
        // The long delay applies only between the first and second move of a run. With the
        // defaults, a move sent at 2.0 s repeats after 2.5 s, and later ones follow at intervals
        // just over 0.1 s. A change of direction waits only the short interval, and a fresh button
        // press skips both waits.
        const bool allowed = similar && moveRunLength == 1 ? now > lastMoveTime + moveRepeatDelay
                                                           : now > lastMoveTime + 1.0f / moveActionsPerSecond;
        if (!allowed)
            return false;
    }
    AxisEventRecord* record = MoveRecordFor(move.x, move.y, kDefaultMoveDeadZone);
    if (record->direction != NavDirection::NoDirection)
    {
        UiEventDispatch::SendTo(eventSystem->get_currentSelection(), record, UiEventDispatch::MoveCall());
        // similar was worked out against the previous lastMoveAxes, so that field may be
        // overwritten only after the test. A turn restarts the count at 1, which brings the long
        // delay back for the new direction.
        moveRunLength = similar ? moveRunLength + 1 : 1;
        lastMoveTime = now;
        lastMoveAxes = move;
    }
    else
    {
        // Input too weak to give a direction ends the run as a centred axis does, but keeps the
        // time and axes of the last move sent.
        moveRunLength = 0;
    }
    return record->IsConsumed();
}

bool StandaloneInputModule::SendSubmitCancel()
{
    if (VortanNotNull(eventSystem)->get_currentSelection() == nullptr)
        return false;
    // Submit and cancel share this record and can both be sent in one frame, so the result is read
    // after both.
    UiEventRecord* record = SharedEventRecord();
    if (AskInput<&UiInputSource::GetButtonDown>(submitButtonName))
        UiEventDispatch::SendTo(eventSystem->get_currentSelection(), record, UiEventDispatch::SubmitCall());
    // A submit may have moved the selection: cancel goes to whatever is selected now.
    if (AskInput<&UiInputSource::GetButtonDown>(cancelButtonName))
        UiEventDispatch::SendTo(eventSystem->get_currentSelection(), record, UiEventDispatch::CancelCall());
    return record->IsConsumed();
}

void StandaloneInputModule::HandleMouse(int32_t pointerNumber)
{
    MouseButtonStates* states = CollectMouseStateOf(this, pointerNumber);
    MouseButtonFrame* primary = states->EntryFor(PointerButton::Primary)->frame;
    // The primary button's record stands for the mouse as a whole: its position check, hover and
    // scrolling all use this one.
    PointerEventRecord* record = primary->record;
    // A mouse off the number line (a bad replay) presses and drags nothing.
    if (!HasUsablePosition(record))
        return;
    if (VortanCallVirtual<&StandaloneInputModule::SelectUnderPointer>(this))
        eventSystem->ChangeSelection(record->pointerCurrentRaycast.m_GameObject, record);
    // The press or release comes before the hover and drag steps, so those two already see its
    // outcome. The other buttons have records of their own and get no hover step here.
    HandleButtonPressRelease(primary);
    HandlePointerMoveOf(this, record);
    HandlePointerDragOf(this, record);
    MouseButtonFrame* secondary = states->EntryFor(PointerButton::Secondary)->frame;
    HandleButtonPressRelease(secondary);
    HandlePointerDragOf(this, secondary->record);
    MouseButtonFrame* tertiary = states->EntryFor(PointerButton::Tertiary)->frame;
    HandleButtonPressRelease(tertiary);
    HandlePointerDragOf(this, tertiary->record);
    if (!Mathf::Approximately(record->wheelDelta.GetSqrMagnitude(), 0.0f))
    {
        // The search starts at the object under the pointer and climbs to the nearest one that
        // takes scrolling, so a wheel turn over a child reaches its scrolling parent.
        GameObject* scrollable = UiEventDispatch::FindReceiverUp<ScrollReceiver>(record->pointerCurrentRaycast.m_GameObject);
        UiEventDispatch::SendUpHierarchy(scrollable, record, UiEventDispatch::ScrollCall());
    }
}

void StandaloneInputModule::HandleButtonPressRelease(MouseButtonFrame* frame)
{
    PointerEventRecord* record = VortanNotNull(frame)->record;
    // Down is handled before up, so a DownAndUp frame runs a whole press and release in this one
    // call. The hover step is left out of the press because HandleMouse does it separately.
    if (frame->WentDownThisFrame())
        BeginPress(record, false);
    if (frame->WentUpThisFrame())
    {
        // The release finishes before the hover changes. If the hover target is still A when the
        // button is released over B, the press ends first, then A is left and B entered.
        EndPress(record);
        GameObject* current = record->pointerCurrentRaycast.m_GameObject;
        // Everything hovered leaves and the object under the pointer is entered afresh.
        if (TavixEngine::Object::NotEqual(current, record->hoverTarget))
        {
            UpdateHoverTarget(record, nullptr);
            UpdateHoverTarget(record, current);
        }
    }
}
