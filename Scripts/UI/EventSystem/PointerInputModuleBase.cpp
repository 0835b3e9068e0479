/*
 * Turns mouse and touch input into hover, press, click, drag and drop events. A record per pointer
 * number lives in pointerRecords between frames, so movement, click streaks and a drag in progress
 * can be worked out from the frame before. Input is first written into the record and cast into
 * the scene; the press, hover and drag steps then read the hit found there, so they must come
 * after that refresh. HandleTouches runs this whole path for touches, while CollectMouseStateFor
 * does the refresh for the three mouse buttons and returns their states. Touch records are dropped
 * on release; mouse records stay until they are forgotten or ReleaseAllPointers clears them.
 */
#include "Scripts/UI/EventSystem/PointerInputModuleBase.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_ENUM_BEGIN(ButtonFrameChange, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "ButtonFrameChange", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Down);
    VORTAN_ENUM_VALUE(Up);
    VORTAN_ENUM_VALUE(DownAndUp);
    VORTAN_ENUM_VALUE(Unchanged);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(MouseButtonFrame, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "MouseButtonFrame",
                   kVortanTypeAttrNotPublic)
    VORTAN_FIELD(change, kVortanFieldAttrPublic);
    VORTAN_FIELD(record, kVortanFieldAttrPublic);
    VORTAN_METHOD(WentDownThisFrame, kVortanMethodAttrPublic);
    VORTAN_METHOD(WentUpThisFrame, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MouseButtonEntry, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "MouseButtonEntry",
                   kVortanTypeAttrNotPublic)
    VORTAN_FIELD(button, kVortanFieldAttrPublic);
    VORTAN_FIELD(frame, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MouseButtonStates, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "MouseButtonStates",
                   kVortanTypeAttrNotPublic)
    VORTAN_FIELD(entries, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EntryFor, kVortanMethodAttrPublic);
    VORTAN_METHOD(Store, kVortanMethodAttrPublic);
    VORTAN_METHOD(AnyDownThisFrame, kVortanMethodAttrPublic);
    VORTAN_METHOD(AnyUpThisFrame, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PointerInputModuleBase, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "PointerInputModuleBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_FIELD(pointerRecords, kVortanFieldAttrFamily);
    VORTAN_FIELD(mouseStates, kVortanFieldAttrPrivate);
    VORTAN_METHOD(CollectMouseState, kVortanMethodHook);
    // Scripts see this as a second CollectMouseState, an overload; the C++ name differs so that
    // the two can be registered apart.
    VORTAN_METHOD_NAMED(CollectMouseStateFor, "CollectMouseState", kVortanMethodHook);
    VORTAN_METHOD(HandlePointerMove, kVortanMethodHook);
    VORTAN_METHOD(HandlePointerDrag, kVortanMethodHook);
    VORTAN_METHOD(FindOrCreatePointerRecord, kVortanMethodAttrFamily);
    VORTAN_METHOD(ForgetPointerRecord, kVortanMethodAttrFamily);
    VORTAN_METHOD(LastPointerRecord, kVortanMethodAttrFamily);
    VORTAN_METHOD(PointerRecordForTouch, kVortanMethodAttrFamily);
    VORTAN_METHOD(CopyPointerBasics, kVortanMethodAttrFamily);
    VORTAN_METHOD(ButtonFrameState, kVortanMethodAttrFamily);
    VORTAN_METHOD(DragThresholdPassed, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PointerHasHoverTarget, kVortanMethodSlot);
    VORTAN_METHOD(ReleaseAllPointers, kVortanMethodAttrFamily);
    VORTAN_METHOD(DropSelectionIfElsewhere, kVortanMethodAttrFamily);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(HandleTouches, kVortanMethodAttrFamily);
    VORTAN_METHOD(HandleTouchPressRelease, kVortanMethodAttrFamily);
VORTAN_CLASS_END()



namespace
{
// Measured from press to press in unscaled time, so a paused or slowed game does not stretch it.
constexpr float kClickStreakWindowSeconds = 0.3f;

bool IsFinite(TavixEngine::Vector2 point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}
} // namespace

// --- button states ---------------------------------------------------------------------------------------
MouseButtonEntry* MouseButtonStates::EntryFor(PointerButton button)
{
    // Finds the button's entry or adds one, so the result is never null and a button gets a single
    // entry.
    for (MouseButtonEntry* entry : *entries)
    {
        if (entry->button == button)
            return entry;
    }
    MouseButtonEntry* entry = VortanNew<MouseButtonEntry>();
    entry->button = button;
    // The frame must be in place before the entry joins the list: Store and the two Any methods
    // use it without a null check.
    entry->frame = VortanNew<MouseButtonFrame>();
    entries->Add(entry);
    return entry;
}

void MouseButtonStates::Store(PointerButton button, ButtonFrameChange change, PointerEventRecord* record)
{
    // Overwrites the button's previous state. A change therefore stays visible until the next
    // Store for that button, and the Any methods speak for the last collection.
    MouseButtonFrame* frame = EntryFor(button)->frame;
    frame->change = change;
    frame->record = record;
}

bool MouseButtonStates::AnyDownThisFrame()
{
    for (MouseButtonEntry* entry : *entries)
    {
        if (entry->frame->WentDownThisFrame())
            return true;
    }
    return false;
}

bool MouseButtonStates::AnyUpThisFrame()
{
    for (MouseButtonEntry* entry : *entries)
    {
        if (entry->frame->WentUpThisFrame())
            return true;
    }
    return false;
}

// --- records ---------------------------------------------------------------------------------------------
bool PointerInputModuleBase::FindOrCreatePointerRecord(int32_t number, PointerEventRecord*& record, bool create)
{
    // True means a record was made by this call. False covers both a found record and a missing
    // one, so callers that pass create as false must test the record itself.
    if (pointerRecords->TryGetValue(number, record))
        return false;
    record = nullptr;
    if (!create)
        return false;
    record = VortanNew<PointerEventRecord>(eventSystem);
    record->pointerNumber = number;
    pointerRecords->Add(number, record);
    return true;
}

void PointerInputModuleBase::ForgetPointerRecord(PointerEventRecord* record)
{
    // Removal goes by number, so it drops whatever record is stored under it, even if that is
    // another object than the one passed in.
    pointerRecords->Remove(VortanNotNull(record)->pointerNumber);
}

PointerEventRecord* PointerInputModuleBase::LastPointerRecord(int32_t number)
{
    PointerEventRecord* record = nullptr;
    FindOrCreatePointerRecord(number, record, false);
    return record;
}

void PointerInputModuleBase::CastUnderPointer(PointerEventRecord* record)
{
    VortanNotNull(eventSystem)->CastAllRaycasters(record, hitCache);
    // The first valid hit has to be taken before the clear, since hitCache is one list reused by
    // each cast.
    record->pointerCurrentRaycast = FirstValidHit(hitCache);
    hitCache->Clear();
}

PointerEventRecord* PointerInputModuleBase::PointerRecordForTouch(Touch touch, bool& pressed, bool& released)
{
    pressed = false;
    released = false;
    // Tested before the lookup, so a touch with a non-finite position neither creates a record nor
    // changes an existing one, and both flags stay false.
    if (!IsFinite(touch.m_Position))
        return nullptr;
    PointerEventRecord* record = nullptr;
    const bool made = FindOrCreatePointerRecord(touch.m_FingerId, record, true);
    record->ClearConsumed();
    // A touch seen for the first time counts as pressed whatever its phase, so one whose Began was
    // missed still gets a press. A touch first seen as Ended is both pressed and released.
    pressed = made || touch.m_Phase == TouchPhase::Began;
    released = touch.m_Phase == TouchPhase::Ended || touch.m_Phase == TouchPhase::Canceled;
    if (made)
        record->screenPoint = touch.m_Position;
    // Uses the previous screenPoint, so it must run before the next line replaces it: from (100,
    // 50) to (110, 50) gives (10, 0). A press starts with no movement.
    record->moveDelta = pressed ? Vector2(0.0f, 0.0f) : touch.m_Position - record->screenPoint;
    record->screenPoint = touch.m_Position;
    record->buttonKind = PointerButton::Primary;
    CastUnderPointer(record);
    return record;
}

void PointerInputModuleBase::CopyPointerBasics(PointerEventRecord* from, PointerEventRecord* to)
{
    // Copies where the pointer is and what it hits, but not the button kind or the press, click
    // and drag state. Those belong to each button, so a right-button drag can go on while the left
    // button is clicked.
    VortanNotNull(to)->screenPoint = VortanNotNull(from)->screenPoint;
    to->moveDelta = from->moveDelta;
    to->wheelDelta = from->wheelDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->hoverTarget = from->hoverTarget;
}

ButtonFrameChange PointerInputModuleBase::ButtonFrameState(int32_t button)
{
    const bool down = AskInput<&UiInputSource::GetMouseButtonDown>(button);
    const bool up = AskInput<&UiInputSource::GetMouseButtonUp>(button);
    // Tested first: a button that went down and up within one frame would otherwise be reported as
    // Down and its release lost.
    if (down && up)
        return ButtonFrameChange::DownAndUp;
    if (down)
        return ButtonFrameChange::Down;
    if (up)
        return ButtonFrameChange::Up;
    return ButtonFrameChange::Unchanged;
}

bool PointerInputModuleBase::HasUsablePosition(PointerEventRecord* record)
{
    // The delta needs its own test. After a frame with a NaN position the next good position still
    // gives a NaN delta, because it is measured from the bad one; the frame after that is usable
    // again.
    return IsFinite(record->screenPoint) && IsFinite(record->moveDelta);
}

bool PointerInputModuleBase::CursorLocked()
{
    return Cursor::get_lockState() == kCursorLocked;
}

MouseButtonStates* PointerInputModuleBase::CollectMouseStateOf(PointerInputModuleBase* module, int32_t number)
{
    // Goes through the runtime's virtual call, so an override in a derived module runs in place of
    // the body below. The two Of helpers for move and drag do the same.
    return VortanCallVirtual<&PointerInputModuleBase::CollectMouseStateFor>(module, number);
}

// The number is ignored: the same three mouse records are refreshed whatever is passed.
MouseButtonStates* PointerInputModuleBase::CollectMouseStateFor(int32_t)
{
    PointerEventRecord* primary = nullptr;
    // A new record starts at the current position, so its first delta is zero and not a jump from
    // the default point.
    if (FindOrCreatePointerRecord(kPrimaryMouse, primary, true))
        primary->screenPoint = AskInput<&UiInputSource::get_mousePosition>();
    primary->ClearConsumed();
    if (CursorLocked())
    {
        // A finite point just off the screen, so the cast below still runs. HandlePointerMove and
        // HandlePointerDrag test the lock themselves and do not act on its hit.
        primary->screenPoint = Vector2(-1.0f, -1.0f);
        primary->moveDelta = Vector2(0.0f, 0.0f);
    }
    else
    {
        const Vector2 position = AskInput<&UiInputSource::get_mousePosition>();
        // Has to precede the update of screenPoint, which still holds last frame's position here.
        primary->moveDelta = position - primary->screenPoint;
        primary->screenPoint = position;
    }
    primary->wheelDelta = AskInput<&UiInputSource::get_mouseScrollDelta>();
    primary->buttonKind = PointerButton::Primary;
    if (HasUsablePosition(primary))
        CastUnderPointer(primary);
    else
        primary->pointerCurrentRaycast.ResetHit(); // a bad position hits nothing and moves nothing

    PointerEventRecord* secondary = nullptr;
    FindOrCreatePointerRecord(kSecondaryMouse, secondary, true);
    // The copy comes after the cast, so one cast per frame serves all three buttons. The records
    // stay separate because each button has its own press and drag.
    CopyPointerBasics(primary, secondary);
    secondary->buttonKind = PointerButton::Secondary;
    PointerEventRecord* tertiary = nullptr;
    FindOrCreatePointerRecord(kTertiaryMouse, tertiary, true);
    CopyPointerBasics(primary, tertiary);
    tertiary->buttonKind = PointerButton::Tertiary;

    // Input buttons 0, 1 and 2 are primary, secondary and tertiary. The object returned is the
    // same one each frame, so its contents change with the next collection.
    mouseStates->Store(PointerButton::Primary, ButtonFrameState(0), primary);
    mouseStates->Store(PointerButton::Secondary, ButtonFrameState(1), secondary);
    mouseStates->Store(PointerButton::Tertiary, ButtonFrameState(2), tertiary);
    return mouseStates;
}

bool PointerInputModuleBase::DragThresholdPassed(Vector2 pressPoint, Vector2 currentPoint, float threshold, bool applyThreshold)
{
    if (!applyThreshold)
        return true;
    // Compares squares to avoid a root, and reaching the threshold is enough. With threshold 5, a
    // move from (100, 100) to (103, 104) gives 9 + 16 = 25 and passes; (103, 103) gives 18 and
    // does not.
    return (pressPoint - currentPoint).GetSqrMagnitude() >= threshold * threshold;
}

bool PointerInputModuleBase::PointerHasHoverTarget(int32_t number)
{
    // Looks up without creating, so asking about an unknown pointer answers false and leaves no
    // record behind.
    PointerEventRecord* record = LastPointerRecord(number);
    return record != nullptr && record->hoverTarget != nullptr;
}

// --- hover and drag --------------------------------------------------------------------------------------
void PointerInputModuleBase::HandlePointerMoveOf(PointerInputModuleBase* module, PointerEventRecord* record)
{
    VortanCallVirtual<&PointerInputModuleBase::HandlePointerMove>(module, record);
}

void PointerInputModuleBase::HandlePointerDragOf(PointerInputModuleBase* module, PointerEventRecord* record)
{
    VortanCallVirtual<&PointerInputModuleBase::HandlePointerDrag>(module, record);
}

void PointerInputModuleBase::HandlePointerMove(PointerEventRecord* record)
{
    // A locked cursor hovers nothing: the null target makes UpdateHoverTarget leave whatever was
    // hovered.
    GameObject* target = CursorLocked() ? nullptr : VortanNotNull(record)->pointerCurrentRaycast.m_GameObject;
    UpdateHoverTarget(record, target);
}

void PointerInputModuleBase::HandlePointerDrag(PointerEventRecord* record)
{
    VortanNotNull(record);
    // A non-finite delta is a bad position, never a move.
    if (!record->IsMoving() || !IsFinite(record->moveDelta) || CursorLocked() || record->dragTarget == nullptr)
        return;
    // The threshold is checked just once per drag. When isDragging is set, later moves are sent
    // even if the pointer comes back close to the press point.
    if (!record->isDragging)
    {
        const float threshold = static_cast<float>(VortanNotNull(eventSystem)->get_dragThresholdPixels());
        if (!DragThresholdPassed(record->pressPoint, record->screenPoint, threshold, record->applyDragThreshold))
            return;
        // Sent before isDragging is set, so a receiver of the drag start still reads false. The
        // first drag event follows in this same call.
        UiEventDispatch::SendTo(record->dragTarget, record, UiEventDispatch::DragStartCall());
        record->isDragging = true;
    }
    // Example: a button inside a scrolling list takes the press while the list takes the drag.
    // Once the drag starts, the button is released and forgotten, and EndPress finds no press
    // target to click.
    if (TavixEngine::Object::NotEqual(record->pressTarget, record->dragTarget))
    {
        // The drag leaves a press receiver that does not drag: release it, and no click follows.
        UiEventDispatch::SendTo(record->pressTarget, record, UiEventDispatch::ReleaseCall());
        record->clickArmed = false;
        record->set_pressTarget(nullptr);
        record->rawPressObject = nullptr;
    }
    UiEventDispatch::SendTo(record->dragTarget, record, UiEventDispatch::DragCall());
}

void PointerInputModuleBase::ReleaseAllPointers()
{
    UiEventRecord* shared = SharedEventRecord();
    // Hover is ended while the records still exist; clearing first would leave the hovered objects
    // without their exit. The selection is dropped last.
    pointerRecords->ForEach([this](int32_t, PointerEventRecord* record) { UpdateHoverTarget(record, nullptr); });
    pointerRecords->Clear();
    VortanNotNull(eventSystem)->ChangeSelection(nullptr, shared);
}

void PointerInputModuleBase::DropSelectionIfElsewhere(GameObject* underPointer, UiEventRecord* record)
{
    // Compares the nearest select receiver at or above the pressed object, so pressing a child of
    // the selected object keeps the selection. Pressing empty space gives null and clears it. This
    // method only clears; it does not select what was pressed.
    GameObject* selectable = UiEventDispatch::FindReceiverUp<SelectReceiver>(underPointer);
    if (TavixEngine::Object::NotEqual(selectable, VortanNotNull(eventSystem)->get_currentSelection()))
        eventSystem->ChangeSelection(nullptr, record);
}

// --- touches ---------------------------------------------------------------------------------------------
bool PointerInputModuleBase::HandleTouches()
{
    // Read once: every read through the source's slot boxes its answer.
    const int32_t touchCount = AskInput<&UiInputSource::get_touchCount>();
    for (int32_t i = 0; i < touchCount; ++i)
    {
        const Touch touch = AskInput<&UiInputSource::GetTouch>(i);
        // Indirect touches do not point at a place on the screen, so they get no record and no
        // events.
        if (touch.m_Type == TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventRecord* record = PointerRecordForTouch(touch, pressed, released);
        if (record == nullptr)
            continue; // not a place on the screen: no cast, no press
        // Press comes before move and drag because BeginPress sets the drag target and press point
        // that the drag step reads.
        HandleTouchPressRelease(record, pressed, released);
        if (!released)
        {
            HandlePointerMoveOf(this, record);
            HandlePointerDragOf(this, record);
        }
        else
        {
            // With the record gone, the next touch that reuses this finger number gets a new one
            // and so counts as a press.
            ForgetPointerRecord(record);
        }
    }
    // True whenever there were touches, even if all of them were skipped above as indirect or off
    // the number line.
    return touchCount > 0;
}

// Resets the press state, sends the press, then picks the click and drag targets. The hover flag
// is for pointers such as touches, which arrive on an object without having hovered it first.
void PointerInputModuleBase::BeginPress(PointerEventRecord* record, bool hover)
{
    GameObject* current = record->pointerCurrentRaycast.m_GameObject;
    record->clickArmed = true;
    record->moveDelta = Vector2(0.0f, 0.0f);
    record->isDragging = false;
    record->applyDragThreshold = true;
    record->pressPoint = record->screenPoint;
    record->pointerPressRaycast = record->pointerCurrentRaycast;
    // Done before the press is sent, so a selection made by a press receiver is not cleared again.
    DropSelectionIfElsewhere(current, record);
    if (hover && TavixEngine::Object::NotEqual(record->hoverTarget, current))
    {
        UpdateHoverTarget(record, current);
        record->hoverTarget = current;
    }
    GameObject* pressed = UiEventDispatch::SendUpHierarchy(current, record, UiEventDispatch::PressCall());
    // With no press receiver in the hierarchy, the nearest click receiver becomes the press
    // target, so an object that handles clicks alone can still be clicked.
    if (pressed == nullptr)
        pressed = UiEventDispatch::FindReceiverUp<ClickReceiver>(current);
    const float now = Time::get_unscaledTime();
    if (TavixEngine::Object::Equal(pressed, record->previousPressTarget))
        record->clickStreak = now - record->lastClickTime < kClickStreakWindowSeconds ? record->clickStreak + 1 : 1;
    else
        record->clickStreak = 1;
    record->set_pressTarget(pressed);
    // Keeps the object actually hit, which may be a child of the press target that handles the
    // event.
    record->rawPressObject = current;
    record->lastClickTime = now;
    record->dragTarget = UiEventDispatch::FindReceiverUp<DragReceiver>(current);
    // Tells the drag target before any movement. applyDragThreshold was set to true earlier in
    // this method, so a receiver that turns it off here keeps that choice, and the drag starts on
    // the first move.
    if (record->dragTarget != nullptr)
        UiEventDispatch::SendTo(record->dragTarget, record, UiEventDispatch::DragArmCall());
}

void PointerInputModuleBase::EndPress(PointerEventRecord* record)
{
    GameObject* current = record->pointerCurrentRaycast.m_GameObject;
    UiEventDispatch::SendTo(record->pressTarget, record, UiEventDispatch::ReleaseCall());
    GameObject* clickable = UiEventDispatch::FindReceiverUp<ClickReceiver>(current);
    // Fixed before the click or drop is sent, so the drag end below goes out by this answer
    // whatever those receivers do to the record.
    const bool dragging = record->dragTarget != nullptr && record->isDragging;
    // A click needs the pointer to be over the same click receiver as the press, with no drag
    // having disarmed it. It wins over the drop: an object that is both press and drag target and
    // is released over itself gets a click and no drop.
    if (record->pressTarget != nullptr && TavixEngine::Object::Equal(record->pressTarget, clickable) && record->clickArmed)
        UiEventDispatch::SendTo(record->pressTarget, record, UiEventDispatch::ClickCall());
    else if (dragging)
        UiEventDispatch::SendUpHierarchy(current, record, UiEventDispatch::DropCall());
    record->clickArmed = false;
    record->set_pressTarget(nullptr);
    record->rawPressObject = nullptr;
    if (dragging)
        UiEventDispatch::SendTo(record->dragTarget, record, UiEventDispatch::DragEndCall());
    record->isDragging = false;
    record->dragTarget = nullptr;
}

void PointerInputModuleBase::HandleTouchPressRelease(PointerEventRecord* record, bool pressed, bool released)
{
    VortanNotNull(record);
    // Two separate tests, not a choice: a tap that begins and ends within one frame has both flags
    // set and runs the press and the release in order.
    if (pressed)
        BeginPress(record, true);
    if (released)
    {
        EndPress(record);
        // A touch leaves by one exit: the nearest receiver above what it hovered.
        UiEventDispatch::SendUpHierarchy(record->hoverTarget, record, UiEventDispatch::HoverExitCall());
        record->hoverTarget = nullptr;
    }
}

System::String* PointerInputModuleBase::ToString()
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    // The name comes from the object's runtime class, so a derived module prints its own.
    text->AppendUtf8(VortanClassFullName(m_VortanClass).c_str())->AppendUtf8("\n");
    pointerRecords->ForEach([text](int32_t number, PointerEventRecord* record) {
        if (record == nullptr)
            return;
        text->AppendUtf8("Pointer: ")->AppendInt(number)->AppendUtf8("\n")->Append(record->ToString())->AppendUtf8("\n");
    });
    return text->ToString();
}
