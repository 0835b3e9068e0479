#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Events/UiDispatchGenerics.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine::EventSystems
{
enum class NavDirection : int32_t
{
    Leftward = 0,
    Upward = 1,
    Rightward = 2,
    Downward = 3,
    NoDirection = 4,
};

// The mouse buttons as Input numbers them; every touch is Primary.
enum class PointerButton : int32_t
{
    Primary = 0,
    Secondary = 1,
    Tertiary = 2,
};
} // namespace TavixEngine::EventSystems

VORTAN_DECLARE_ENUM(TavixEngine::EventSystems::NavDirection)
VORTAN_DECLARE_ENUM(TavixEngine::EventSystems::PointerButton)

namespace TavixEngine::EventSystems
{
using UiEventRecordBase = TavixEngine::UI::UiEventRecordBase;
class EventSystem;
class UiInputModuleBase;
class UiRaycasterBase;

// One hit under a pointer, copied by value.
struct RaycastResult
{
    VORTAN_STRUCT(RaycastResult)

    bool IsUsable() const;
    void ResetHit();
    // Empty when the hit is not usable.
    System::String* ToString() const;

    GameObject* m_GameObject;
    UiRaycasterBase* raycaster;
    float hitDistance;
    float hitIndex; // results already in the list when this one was appended
    int32_t drawDepth;
    int32_t sortLayerId;
    int32_t sortOrderInLayer;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPoint;
};

// A record bound to one event system: the selection is read from it and changed through it.
class UiEventRecord : public UiEventRecordBase
{
    VORTAN_CLASS(UiEventRecord, UiEventRecordBase)

public:
    explicit UiEventRecord(EventSystem* system) : eventSystem(system) {}

    UiInputModuleBase* ActiveModule();
    GameObject* get_Selection();
    // The old selection hears deselect and the new one select, both with this record.
    void set_Selection(GameObject* value);

    EventSystem* eventSystem;
};

class AxisEventRecord : public UiEventRecord
{
    VORTAN_CLASS(AxisEventRecord, UiEventRecord)

public:
    explicit AxisEventRecord(EventSystem* system) : UiEventRecord(system) {}

    Vector2 moveAxes{0.0f, 0.0f};
    NavDirection direction = NavDirection::NoDirection;
};

// One pointer's state, kept by the pointer module from frame to frame.
class PointerEventRecord : public UiEventRecord
{
    VORTAN_CLASS(PointerEventRecord, UiEventRecord)

public:
    explicit PointerEventRecord(EventSystem* system);

    GameObject* get_pressTarget() { return pressTarget; }
    // The same object again changes nothing; another one moves the current into previousPressTarget.
    void set_pressTarget(GameObject* value);
    Camera* hoverCamera() { return CameraOf(pointerCurrentRaycast); }
    Camera* pressCamera() { return CameraOf(pointerPressRaycast); }
    bool IsMoving() { return moveDelta.GetSqrMagnitude() > 0.0f; }
    bool IsWheeling() { return wheelDelta.GetSqrMagnitude() > 0.0f; }
    System::String* ToString();

    GameObject* hoverTarget = nullptr;
    GameObject* pressTarget = nullptr;
    GameObject* previousPressTarget = nullptr;
    GameObject* rawPressObject = nullptr;
    GameObject* dragTarget = nullptr;
    RaycastResult pointerCurrentRaycast{};
    RaycastResult pointerPressRaycast{};
    System::Collections::Generic::List<GameObject*>* hoverChain;
    bool clickArmed = false;
    int32_t pointerNumber = -1;
    Vector2 screenPoint{0.0f, 0.0f};
    Vector2 moveDelta{0.0f, 0.0f};
    Vector2 pressPoint{0.0f, 0.0f};
    float lastClickTime = 0.0f;
    int32_t clickStreak = 0;
    Vector2 wheelDelta{0.0f, 0.0f};
    bool applyDragThreshold = true;
    bool isDragging = false;
    PointerButton buttonKind = PointerButton::Primary;

private:
    static Camera* CameraOf(const RaycastResult& hit);
};

// "name" for a live object, "missing" for a destroyed one, "null" for none: text forms never read a
// dead object.
System::String* ObjectLabel(TavixEngine::Object* object);
} // namespace TavixEngine::EventSystems
