#pragma once

#include <cstdint>

#include "Scripts/UI/EventSystem/EventRecords.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"

namespace TavixEngine::EventSystems
{
// Drives UI input: the active system picks one of its object's input modules each frame and lets it
// process the frame, owns the selection, and merges the hits of every registered raycaster.
class EventSystem : public UiBehaviourBase
{
    VORTAN_CLASS(EventSystem, UiBehaviourBase)

public:
    using ModuleList = System::Collections::Generic::List<UiInputModuleBase*>;
    static constexpr int32_t kDefaultDragThresholdPixels = 5;

    EventSystem() : modules(ModuleList::New()) {}

    static EventSystem* get_ActiveSystem() { return s_ActiveSystem; }
    static void set_ActiveSystem(EventSystem* system) { s_ActiveSystem = system; }

    bool get_navigationEventsEnabled() { return navigationEventsEnabled; }
    void set_navigationEventsEnabled(bool value) { navigationEventsEnabled = value; }
    int32_t get_dragThresholdPixels() { return dragThresholdPixels; }
    void set_dragThresholdPixels(int32_t value) { dragThresholdPixels = value; }
    GameObject* get_initialSelection() { return initialSelection; }
    void set_initialSelection(GameObject* value) { initialSelection = value; }
    GameObject* get_currentSelection() { return currentSelection; }
    UiInputModuleBase* get_ActiveModule() { return activeModule; }
    bool get_IsChangingSelection() { return changingSelection; }
    GameObject* get_lastSelectedGameObject() { return nullptr; } // obsolete

    void RefreshModuleList();
    // A change asked for from inside a select or deselect receiver is dropped and logged.
    void ChangeSelection(GameObject* selection, UiEventRecord* record);
    void ChangeSelectionWithOwnRecord(GameObject* selection) { ChangeSelection(selection, SelectionRecord()); }
    void CastAllRaycasters(PointerEventRecord* record, HitList* results);
    bool PointerHasHoverTarget(int32_t pointerNumber);
    bool PointerHasAnyHoverTarget() { return PointerHasHoverTarget(-1); }
    static int32_t CompareHits(RaycastResult a, RaycastResult b);

    void OnEnable();
    void OnDisable();
    void OnApplicationFocus(bool hasFocus);
    void Update();
    System::String* ToString();

    ModuleList* modules;
    UiInputModuleBase* activeModule = nullptr;
    GameObject* initialSelection = nullptr;
    bool navigationEventsEnabled = true;
    int32_t dragThresholdPixels = kDefaultDragThresholdPixels;
    GameObject* currentSelection = nullptr;
    bool focusPaused = false;
    bool changingSelection = false;
    UiEventRecord* selectionRecord = nullptr;

    static inline EventSystem* s_ActiveSystem = nullptr; // static data: the collector scans it

private:
    UiEventRecord* SelectionRecord();
    void TickModules();
    void SwitchActiveModule(UiInputModuleBase* module);
};

// CompareHits in two steps: the raycasters' ranks (cameras, then priorities; 0 for one raycaster or
// equal ranks), then the hits' own fields. Records are compared in place, for sorting without copies.
int32_t CompareRaycasterRanks(const RaycastResult& a, const RaycastResult& b);
int32_t CompareHitFields(const RaycastResult& a, const RaycastResult& b);
inline int32_t CompareHitRecords(const RaycastResult& a, const RaycastResult& b)
{
    // One raycaster's hits (the common case) skip the ranks.
    if (a.raycaster != b.raycaster)
    {
        if (const int32_t rank = CompareRaycasterRanks(a, b))
            return rank;
    }
    return CompareHitFields(a, b);
}
// Sorts in place with CompareHits. A merge sort: safe with a comparison that is not a strict weak
// order (hits of cameras and of priorities can rank in a cycle), and allocation-free once its scratch
// has grown to the longest list.
void SortHits(HitList* hits);
} // namespace TavixEngine::EventSystems
