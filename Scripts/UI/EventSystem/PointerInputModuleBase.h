#pragma once

#include <cstdint>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"

namespace TavixEngine::EventSystems
{
// What one mouse button did this frame.
enum class ButtonFrameChange : int32_t
{
    Down = 0,
    Up = 1,
    DownAndUp = 2,
    Unchanged = 3,
};
} // namespace TavixEngine::EventSystems
VORTAN_DECLARE_ENUM(TavixEngine::EventSystems::ButtonFrameChange)

namespace TavixEngine::EventSystems
{
class MouseButtonFrame : public System::Object
{
    VORTAN_CLASS(MouseButtonFrame, System::Object)

public:
    MouseButtonFrame() {}

    bool WentDownThisFrame() { return change == ButtonFrameChange::Down || change == ButtonFrameChange::DownAndUp; }
    bool WentUpThisFrame() { return change == ButtonFrameChange::Up || change == ButtonFrameChange::DownAndUp; }

    ButtonFrameChange change = ButtonFrameChange::Down;
    PointerEventRecord* record = nullptr;
};

class MouseButtonEntry : public System::Object
{
    VORTAN_CLASS(MouseButtonEntry, System::Object)

public:
    MouseButtonEntry() {}

    PointerButton button = PointerButton::Primary;
    MouseButtonFrame* frame = nullptr;
};

// The three mouse buttons' frames, made once and refilled every frame.
class MouseButtonStates : public System::Object
{
    VORTAN_CLASS(MouseButtonStates, System::Object)

public:
    using EntryList = System::Collections::Generic::List<MouseButtonEntry*>;

    MouseButtonStates() : entries(EntryList::New()) {}

    MouseButtonEntry* EntryFor(PointerButton button);
    void Store(PointerButton button, ButtonFrameChange change, PointerEventRecord* record);
    bool AnyDownThisFrame();
    bool AnyUpThisFrame();

    EntryList* entries;
};

// The input module base for pointers: one record per pointer, refreshed from the input source each
// frame, the hover update and the drag step. The concrete modules add presses and releases.
class PointerInputModuleBase : public UiInputModuleBase
{
    VORTAN_CLASS(PointerInputModuleBase, UiInputModuleBase)

public:
    using RecordMap = System::Collections::Generic::Dictionary<int32_t, PointerEventRecord*>;
    static constexpr int32_t kPrimaryMouse = -1;
    static constexpr int32_t kSecondaryMouse = -2;
    static constexpr int32_t kTertiaryMouse = -3;
    static constexpr int32_t kCursorLocked = 1;

    PointerInputModuleBase() : pointerRecords(RecordMap::New()), mouseStates(VortanNew<MouseButtonStates>()) {}

    // Slots added after the base's.
    MouseButtonStates* CollectMouseState() { return CollectMouseStateOf(this, 0); }
    MouseButtonStates* CollectMouseStateFor(int32_t number);
    void HandlePointerMove(PointerEventRecord* record);
    void HandlePointerDrag(PointerEventRecord* record);

    bool FindOrCreatePointerRecord(int32_t number, PointerEventRecord*& record, bool create);
    void ForgetPointerRecord(PointerEventRecord* record);
    PointerEventRecord* LastPointerRecord(int32_t number);
    // Null, and no record made, for a touch whose position is not finite (a bad replay).
    PointerEventRecord* PointerRecordForTouch(Touch touch, bool& pressed, bool& released);
    static void CopyPointerBasics(PointerEventRecord* from, PointerEventRecord* to);
    ButtonFrameChange ButtonFrameState(int32_t button);
    static bool DragThresholdPassed(Vector2 pressPoint, Vector2 currentPoint, float threshold, bool applyThreshold);
    bool PointerHasHoverTarget(int32_t number);
    void ReleaseAllPointers();
    void DropSelectionIfElsewhere(GameObject* underPointer, UiEventRecord* record);
    System::String* ToString();

    // The touch steps both concrete modules share.
    bool HandleTouches();
    void HandleTouchPressRelease(PointerEventRecord* record, bool pressed, bool released);

    static MouseButtonStates* CollectMouseStateOf(PointerInputModuleBase* module, int32_t number);
    static void HandlePointerMoveOf(PointerInputModuleBase* module, PointerEventRecord* record);
    static void HandlePointerDragOf(PointerInputModuleBase* module, PointerEventRecord* record);

    RecordMap* pointerRecords;
    MouseButtonStates* mouseStates;

protected:
    static bool CursorLocked();
    // False for a position or movement off the number line (a bad replay): such a pointer is not cast
    // and starts no press or drag.
    static bool HasUsablePosition(PointerEventRecord* record);
    // The press half of a press and release, without the hover step when hover is false (mouse buttons).
    void BeginPress(PointerEventRecord* record, bool hover);
    // The release half, up to the drag's end; the caller decides what the hover does after.
    void EndPress(PointerEventRecord* record);
    // Casts the record's pointer and keeps the first usable hit.
    void CastUnderPointer(PointerEventRecord* record);
};
} // namespace TavixEngine::EventSystems
