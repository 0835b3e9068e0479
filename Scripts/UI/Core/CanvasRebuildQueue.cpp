/*
 * Collects elements that need layout or graphic work and handles them in one pass each time the
 * canvases are about to render. RunRebuildLoop purges dead entries, runs the layout phases over
 * the layout queue, lets the clippers run, then runs the graphic phases over the graphic queue.
 * The two running flags tell the add and remove calls which changes to refuse while a queue is
 * being walked. Elements are reached through interface slots, so a queued object needs no common
 * base beyond the interface.
 */
#include "Scripts/UI/Core/CanvasRebuildQueue.h"

#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_ENUM_BEGIN(RebuildPhase, kImage, "TavixEngine.UI", "RebuildPhase", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(LayoutPrepare);
    VORTAN_ENUM_VALUE(LayoutMain);
    VORTAN_ENUM_VALUE(LayoutFinish);
    VORTAN_ENUM_VALUE(GraphicMain);
    VORTAN_ENUM_VALUE(GraphicLate);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(IRebuildable, kImage, "TavixEngine.UI", "IRebuildable",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(RunRebuildPhase, void(RebuildPhase), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(GetOwnerTransform, TavixEngine::Transform*(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(OnLayoutPhasesDone, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(OnGraphicPhasesDone, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(IsDestroyedElement, bool(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(IClipSource, kImage, "TavixEngine.UI", "IClipSource",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(ApplyClipping, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(CanvasRebuildQueue, kImage, "TavixEngine.UI", "CanvasRebuildQueue", kVortanTypeAttrPublic)
    VORTAN_FIELD(layoutRunning, kVortanFieldAttrPrivate);
    VORTAN_FIELD(graphicRunning, kVortanFieldAttrPrivate);
    VORTAN_FIELD(layoutQueue, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(graphicQueue, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_STATIC_FIELD(s_Instance, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetInstance, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(QueueForLayout, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(TryQueueForLayout, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(QueueForGraphic, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(TryQueueForGraphic, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(DequeueElement, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(IsRebuildingLayoutNow, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(IsRebuildingGraphicsNow, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(AddLayoutEntry, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AddGraphicEntry, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RemoveLayoutEntry, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RemoveGraphicEntry, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RunRebuildLoop, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PurgeDestroyedEntries, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ClipperTable, kImage, "TavixEngine.UI", "ClipperTable", kVortanTypeAttrPublic)
    VORTAN_FIELD(clippers, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_STATIC_FIELD(s_Instance, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetInstance, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(AddClipper, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(RemoveClipper, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(RunAllClippers, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- the interfaces' calls --------------------------------------------------------------------------
void IRebuildable::RunRebuildPhaseOf(IRebuildable* element, RebuildPhase phase)
{
    // The site is a function static, so the lookup by name and parameter count happens on the
    // first call only; the 1 stands for the phase parameter.
    static DeclaredSlotSite s_Site{DeclaredSlot<IRebuildable>("RunRebuildPhase", 1)};
    CallDeclaredSlotAt<void, RebuildPhase>(s_Site, element, phase);
}

TavixEngine::Transform* IRebuildable::GetOwnerTransformOf(IRebuildable* element)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IRebuildable>("GetOwnerTransform", 0)};
    return CallDeclaredSlotAt<Transform*>(s_Site, element);
}

void IRebuildable::OnLayoutPhasesDoneOf(IRebuildable* element)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IRebuildable>("OnLayoutPhasesDone", 0)};
    CallDeclaredSlotAt<void>(s_Site, element);
}

void IRebuildable::OnGraphicPhasesDoneOf(IRebuildable* element)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IRebuildable>("OnGraphicPhasesDone", 0)};
    CallDeclaredSlotAt<void>(s_Site, element);
}

bool IRebuildable::IsDestroyedElementOf(IRebuildable* element)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IRebuildable>("IsDestroyedElement", 0)};
    return CallDeclaredSlotAt<bool>(s_Site, element);
}

void IClipSource::ApplyClippingOf(IClipSource* clipper)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipSource>("ApplyClipping", 0)};
    CallDeclaredSlotAt<void>(s_Site, clipper);
}

// --- CanvasRebuildQueue -----------------------------------------------------------------------------
CanvasRebuildQueue::CanvasRebuildQueue() : layoutQueue(VortanNew<Queue>()), graphicQueue(VortanNew<Queue>())
{
    // Never removed: the queue lives for the process.
    CanvasRebuildQueue* self = this;
    // Creating the instance is what hooks the loop to rendering. A second instance would subscribe
    // again and run its own loop over its own queues.
    Canvas::add_willRenderCanvases(
        VortanDelegateForCallable<WillRenderCanvases, void>([self]() { self->RunRebuildLoop(); }));
}

CanvasRebuildQueue* CanvasRebuildQueue::GetInstance()
{
    // The first queue or status call creates the instance, and with it the subscription made in
    // the constructor.
    if (s_Instance == nullptr)
        s_Instance = VortanNew<CanvasRebuildQueue>();
    return s_Instance;
}

void CanvasRebuildQueue::DequeueElement(IRebuildable* element)
{
    // Each queue decides for itself: while the layout phases run, the layout removal is logged and
    // refused but the graphic removal still goes through.
    CanvasRebuildQueue* queue = GetInstance();
    queue->RemoveLayoutEntry(element);
    queue->RemoveGraphicEntry(element);
}

void CanvasRebuildQueue::RefuseChange(const char* format, IRebuildable* element)
{
    // The element fills the {0} of the message. This only logs and does not raise, so the caller
    // has to leave by itself.
    System::ArrayOf<System::Object*>* arguments = System::ArrayOf<System::Object*>::New(1);
    arguments->Data()[0] = element;
    Debug::LogErrorFormatted(nullptr, System::String::New(format), arguments);
}

// There is no running check here, unlike the graphic queue. An element first queued during
// LayoutMain misses LayoutPrepare, gets LayoutMain and LayoutFinish, and is not placed by depth
// because the sort has already run.
bool CanvasRebuildQueue::AddLayoutEntry(IRebuildable* element)
{
    // Added while the layout phases run, it is reached by the running phase and the later ones.
    return layoutQueue->AddUnique(element);
}

bool CanvasRebuildQueue::AddGraphicEntry(IRebuildable* element)
{
    // The flag is down during layout and clipping, so a resize made there can still queue a redraw
    // that is handled in the same frame.
    if (graphicRunning)
    {
        RefuseChange("Trying to add {0} for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.",
                     element);
        return false;
    }
    return graphicQueue->AddUnique(element);
}

void CanvasRebuildQueue::RemoveEntry(Queue* queue, bool running, void (*done)(IRebuildable*), IRebuildable* element)
{
    // RunPhases and NotifyPhasesDone walk the queue by index. A removal in the middle would move
    // another entry into a slot already passed, and that entry would be skipped.
    if (running)
    {
        RefuseChange("Trying to remove {0} from rebuild list while we are already inside a rebuild loop. This is not supported.", element);
        return;
    }
    done(element); // called whether or not the element is queued
    queue->Remove(element);
}

void CanvasRebuildQueue::RemoveLayoutEntry(IRebuildable* element)
{
    RemoveEntry(layoutQueue, layoutRunning, &IRebuildable::OnLayoutPhasesDoneOf, element);
}

void CanvasRebuildQueue::RemoveGraphicEntry(IRebuildable* element)
{
    RemoveEntry(graphicQueue, graphicRunning, &IRebuildable::OnGraphicPhasesDoneOf, element);
}

bool CanvasRebuildQueue::IsElementAlive(IRebuildable* element)
{
    if (element == nullptr)
        return false;
    // An engine object can be destroyed while references to it are still non-null, so it is asked
    // through the engine. An element that is no engine object counts as alive whenever it is
    // non-null.
    if (auto* engineObject = VortanAs<TavixEngine::Object>(element))
        return TavixEngine::Object::IsAlive(engineObject);
    return true;
}

int32_t CanvasRebuildQueue::CountAncestors(Transform* transform)
{
    if (transform == nullptr)
        return 0;
    int32_t count = 0;
    // A root gives 0, its child 1 and its grandchild 2. A null transform also gives 0, so it sorts
    // with the roots.
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
        ++count;
    return count;
}

int32_t CanvasRebuildQueue::CompareByDepth(IRebuildable* a, IRebuildable* b)
{
    // Negative puts a first, so parents are laid out before their descendants: depths 1 and 3 give
    // -2. Equal depths give 0, and their order is then up to Sort.
    return CountAncestors(IRebuildable::GetOwnerTransformOf(a)) - CountAncestors(IRebuildable::GetOwnerTransformOf(b));
}

void CanvasRebuildQueue::PurgeQueue(Queue* queue, void (*done)(IRebuildable*))
{
    // Downwards: a removal moves the last entry into the freed slot, which was already looked at.
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        // A null entry is dropped silently, since there is nothing to notify. A destroyed one
        // leaves the queue before its completion call runs.
        IRebuildable* entry = queue->get_Item(i);
        if (entry == nullptr)
            queue->RemoveAt(i);
        else if (IRebuildable::IsDestroyedElementOf(entry))
        {
            queue->RemoveAt(i);
            done(entry);
        }
    }
}

void CanvasRebuildQueue::PurgeDestroyedEntries()
{
    // Entries are taken out directly and not through RemoveEntry, so no running check applies.
    // RunRebuildLoop calls this before it raises either flag.
    PurgeQueue(layoutQueue, &IRebuildable::OnLayoutPhasesDoneOf);
    PurgeQueue(graphicQueue, &IRebuildable::OnGraphicPhasesDoneOf);
}

void CanvasRebuildQueue::RunPhases(Queue* queue, RebuildPhase first, RebuildPhase last)
{
    // Phases are the outer loop: every entry has had its turn at LayoutPrepare before the first
    // one gets LayoutMain.
    for (int32_t phase = static_cast<int32_t>(first); phase <= static_cast<int32_t>(last); ++phase)
    {
        // The count is read at every step: entries queued by a phase are reached by it.
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            IRebuildable* entry = queue->get_Item(i);
            // Checked again at each step, because an earlier element's work may have destroyed
            // this one since the purge. It is only skipped here and leaves the queue with the
            // final Clear.
            if (!IsElementAlive(entry))
                continue;
            try
            {
                IRebuildable::RunRebuildPhaseOf(entry, static_cast<RebuildPhase>(phase));
            }
            catch (const VortanManagedException& failure)
            {
                // One failing element is logged with its transform as context, and the remaining
                // entries still get the phase.
                Debug::LogExceptionWithContext(failure.Object(), IRebuildable::GetOwnerTransformOf(entry));
            }
        }
    }
}

void CanvasRebuildQueue::NotifyPhasesDone(Queue* queue, void (*done)(IRebuildable*))
{
    // A completion call that raises is logged like a failing phase: the walk goes on, so the queue is
    // still cleared and its running flag still dropped (a flag left set would refuse every later rebuild).
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        IRebuildable* entry = queue->get_Item(i);
        try
        {
            // Entries that died during the phases are notified too; only the log context below
            // depends on the element being alive.
            done(entry);
        }
        catch (const VortanManagedException& failure)
        {
            Debug::LogExceptionWithContext(failure.Object(), IsElementAlive(entry) ? IRebuildable::GetOwnerTransformOf(entry) : nullptr);
        }
    }
}

void CanvasRebuildQueue::RunRebuildLoop()
{
    // Must come before the sort, which asks each entry for its transform and would otherwise meet
    // null or destroyed entries.
    PurgeDestroyedEntries();

    layoutRunning = true;
    // Only layout depends on depth; the graphic queue is run in the order it has.
    layoutQueue->Sort(&CompareByDepth);
    RunPhases(layoutQueue, RebuildPhase::LayoutPrepare, RebuildPhase::LayoutFinish);
    NotifyPhasesDone(layoutQueue, &IRebuildable::OnLayoutPhasesDoneOf);
    layoutQueue->Clear();
    layoutRunning = false;

    // The clippers need the rectangles that layout has just settled. They run before
    // graphicRunning is raised, so a clipper can still queue graphics for this frame.
    ClipperTable::GetInstance()->RunAllClippers();

    graphicRunning = true;
    RunPhases(graphicQueue, RebuildPhase::GraphicMain, RebuildPhase::GraphicLate);
    NotifyPhasesDone(graphicQueue, &IRebuildable::OnGraphicPhasesDoneOf);
    graphicQueue->Clear();
    graphicRunning = false;
}

// --- ClipperTable -----------------------------------------------------------------------------------
ClipperTable* ClipperTable::GetInstance()
{
    if (s_Instance == nullptr)
        s_Instance = VortanNew<ClipperTable>();
    return s_Instance;
}

void ClipperTable::AddClipper(IClipSource* clipper)
{
    // Null is ignored, and adding the same clipper again leaves one entry, so it is applied once
    // per loop.
    if (clipper != nullptr)
        GetInstance()->clippers->AddUnique(clipper);
}

void ClipperTable::RemoveClipper(IClipSource* clipper)
{
    GetInstance()->clippers->Remove(clipper);
}

void ClipperTable::RunAllClippers()
{
    // The count is read again at each step, so a clipper appended during the walk is reached in
    // the same run.
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        IClipSource::ApplyClippingOf(clippers->get_Item(i));
}
