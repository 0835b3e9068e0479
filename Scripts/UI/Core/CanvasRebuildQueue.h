#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/EventSystem/DeclaredSlots.h"

namespace TavixEngine::UI
{
// The numbers are handed to the elements: they are part of every element's contract.
enum class RebuildPhase : int32_t
{
    LayoutPrepare = 0,
    LayoutMain = 1,
    LayoutFinish = 2,
    GraphicMain = 3,
    GraphicLate = 4,
};
} // namespace TavixEngine::UI

VORTAN_DECLARE_ENUM(TavixEngine::UI::RebuildPhase)

namespace TavixEngine::UI
{
using EventSystems::CallDeclaredSlot;
using EventSystems::CallDeclaredSlotAt;
using EventSystems::DeclaredSlotSite;
using EventSystems::DeclaredSlot;

// Anything queued for layout or graphic work. The static calls reach the element's implementation.
class IRebuildable : public System::Object
{
    VORTAN_CLASS(IRebuildable, System::Object)

public:
    static void RunRebuildPhaseOf(IRebuildable* element, RebuildPhase phase);
    static Transform* GetOwnerTransformOf(IRebuildable* element);
    static void OnLayoutPhasesDoneOf(IRebuildable* element);
    static void OnGraphicPhasesDoneOf(IRebuildable* element);
    static bool IsDestroyedElementOf(IRebuildable* element);
};

// A rectangular clipper, run between the layout and the graphic phases.
class IClipSource : public System::Object
{
    VORTAN_CLASS(IClipSource, System::Object)

public:
    static void ApplyClippingOf(IClipSource* clipper);
};

// The element as the queue stores it: the same object, seen through its interface.
template <class T>
IRebuildable* AsRebuildable(T* element)
{
    return static_cast<IRebuildable*>(static_cast<System::Object*>(element));
}

// Layout and graphic work of the frame, done once just before the canvases render.
class CanvasRebuildQueue : public System::Object
{
    VORTAN_CLASS(CanvasRebuildQueue, System::Object)

public:
    using Queue = IndexedList<IRebuildable*>;

    CanvasRebuildQueue();

    static CanvasRebuildQueue* GetInstance();
    static void QueueForLayout(IRebuildable* element) { GetInstance()->AddLayoutEntry(element); }
    static bool TryQueueForLayout(IRebuildable* element) { return GetInstance()->AddLayoutEntry(element); }
    static void QueueForGraphic(IRebuildable* element) { GetInstance()->AddGraphicEntry(element); }
    static bool TryQueueForGraphic(IRebuildable* element) { return GetInstance()->AddGraphicEntry(element); }
    static void DequeueElement(IRebuildable* element);
    static bool IsRebuildingLayoutNow() { return GetInstance()->layoutRunning; }
    static bool IsRebuildingGraphicsNow() { return GetInstance()->graphicRunning; }

    bool AddLayoutEntry(IRebuildable* element);
    bool AddGraphicEntry(IRebuildable* element);
    void RemoveLayoutEntry(IRebuildable* element);
    void RemoveGraphicEntry(IRebuildable* element);
    void RunRebuildLoop();
    void PurgeDestroyedEntries();

    static bool IsElementAlive(IRebuildable* element);
    static int32_t CountAncestors(Transform* transform);
    static int32_t CompareByDepth(IRebuildable* a, IRebuildable* b);

    bool layoutRunning = false;
    bool graphicRunning = false;
    Queue* layoutQueue;
    Queue* graphicQueue;

    static inline CanvasRebuildQueue* s_Instance = nullptr; // static data: the collector scans it

private:
    static void PurgeQueue(Queue* queue, void (*done)(IRebuildable*));
    static void RemoveEntry(Queue* queue, bool running, void (*done)(IRebuildable*), IRebuildable* element);
    static void RunPhases(Queue* queue, RebuildPhase first, RebuildPhase last);
    static void NotifyPhasesDone(Queue* queue, void (*done)(IRebuildable*));
    static void RefuseChange(const char* format, IRebuildable* element);
};

// The rectangular clippers, run once per loop.
class ClipperTable : public System::Object
{
    VORTAN_CLASS(ClipperTable, System::Object)

public:
    ClipperTable() : clippers(VortanNew<IndexedList<IClipSource*>>()) {}

    static ClipperTable* GetInstance();
    static void AddClipper(IClipSource* clipper);
    static void RemoveClipper(IClipSource* clipper);
    void RunAllClippers();

    IndexedList<IClipSource*>* clippers;

    static inline ClipperTable* s_Instance = nullptr;
};
} // namespace TavixEngine::UI
