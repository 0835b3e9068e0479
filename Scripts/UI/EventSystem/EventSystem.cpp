/*
 * Runs the UI event system: it chooses the input module that works each frame, holds the selection
 * and collects the hits under a pointer. Update acts only for the system in s_ActiveSystem and
 * only while focus has not paused it; it ticks the listed modules, picks the active one and lets
 * it process the frame. The selection changes through ChangeSelection, which notifies the old and
 * the new object and refuses nested changes. CastAllRaycasters lets the live raycasters fill one
 * list and sorts it so that the foremost hit comes first. The sort works on positions in buffers
 * shared by all calls.
 */
#include "Scripts/UI/EventSystem/EventSystem.h"

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(EventSystem, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "EventSystem", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Event/Event System");
    VORTAN_FIELD(modules, kVortanFieldAttrPrivate);
    VORTAN_FIELD(activeModule, kVortanFieldAttrPrivate);
    VORTAN_FIELD(initialSelection, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Data saved when this field was called m_Selected still loads into it.
    VORTAN_FIELD_ATTRIBUTE(initialSelection, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Selected");
    VORTAN_FIELD(navigationEventsEnabled, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(dragThresholdPixels, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(currentSelection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(focusPaused, kVortanFieldAttrPrivate);
    VORTAN_FIELD(changingSelection, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selectionRecord, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_ActiveSystem, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_ActiveSystem, kVortanMethodProperty);
    VORTAN_METHOD(set_ActiveSystem, kVortanMethodProperty);
    VORTAN_METHOD(get_navigationEventsEnabled, kVortanMethodProperty);
    VORTAN_METHOD(set_navigationEventsEnabled, kVortanMethodProperty);
    VORTAN_METHOD(get_dragThresholdPixels, kVortanMethodProperty);
    VORTAN_METHOD(set_dragThresholdPixels, kVortanMethodProperty);
    VORTAN_METHOD(get_initialSelection, kVortanMethodProperty);
    VORTAN_METHOD(set_initialSelection, kVortanMethodProperty);
    VORTAN_METHOD(get_currentSelection, kVortanMethodProperty);
    VORTAN_METHOD(get_ActiveModule, kVortanMethodProperty);
    VORTAN_METHOD(get_IsChangingSelection, kVortanMethodProperty);
    VORTAN_METHOD(get_lastSelectedGameObject, kVortanMethodProperty);
    VORTAN_METHOD(RefreshModuleList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ChangeSelection, kVortanMethodAttrPublic);
    // Scripts see two overloads named ChangeSelection; the C++ names differ so that each can be
    // registered. PointerHasHoverTarget below is paired the same way.
    VORTAN_METHOD_NAMED(ChangeSelectionWithOwnRecord, "ChangeSelection", kVortanMethodAttrPublic);
    VORTAN_METHOD(CastAllRaycasters, kVortanMethodAttrPublic);
    VORTAN_METHOD(PointerHasHoverTarget, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(PointerHasAnyHoverTarget, "PointerHasHoverTarget", kVortanMethodAttrPublic);
    VORTAN_METHOD(CompareHits, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnApplicationFocus, kVortanMethodHook);
    VORTAN_METHOD(Update, kVortanMethodHook);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
// The operating-system families on which a lost focus pauses the UI input.
bool FocusPausesOn(int32_t family)
{
    return family >= 1 && family <= 3;
}

// -1, 0 or 1 as a three-way comparison of a with b.
template <class T>
int32_t ThreeWay(T a, T b)
{
    // Swapping the arguments reverses the order: ThreeWay(2, 5) is -1 and ThreeWay(5, 2) is 1. The
    // comparisons below use this wherever the larger value must come first.
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// --- modules ---------------------------------------------------------------------------------------------
void EventSystem::RefreshModuleList()
{
    get_gameObject()->GetComponentsIntoList<UiInputModuleBase>(modules);
    // Goes backwards because RemoveAt shifts the later entries down; a forward loop would skip the
    // entry after each removed one.
    for (int32_t i = modules->get_Count() - 1; i >= 0; --i)
    {
        UiInputModuleBase* module = modules->get_Item(i);
        if (TavixEngine::Object::Equal(module, nullptr) || !UiBehaviourBase::IsLiveOf(module))
            modules->RemoveAt(i);
    }
}

// Ticks every listed module that is not destroyed, not just the active one, so an inactive module
// can follow the input and ask for activation. The count is read on each turn, since a tick may
// change the list.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < modules->get_Count(); ++i)
    {
        UiInputModuleBase* module = modules->get_Item(i);
        if (TavixEngine::Object::NotEqual(module, nullptr))
            UiInputModuleBase::TickModuleOf(module);
    }
}

// The old module hears its deactivation before the new one its activation. The field changes last,
// so during both calls activeModule still holds the outgoing module. Passing the active module
// again sends neither call.
void EventSystem::SwitchActiveModule(UiInputModuleBase* module)
{
    if (module == activeModule)
        return;
    if (activeModule != nullptr)
        UiInputModuleBase::OnModuleDeactivatedOf(activeModule);
    if (module != nullptr)
        UiInputModuleBase::OnModuleActivatedOf(module);
    activeModule = module;
}

void EventSystem::Update()
{
    if (s_ActiveSystem != this || focusPaused)
        return;
    // A destroyed module is never called again, not even to deactivate it.
    if (activeModule != nullptr && TavixEngine::Object::Equal(activeModule, nullptr))
        activeModule = nullptr;
    // Ticks come before the choice below, so a module answers WantsActivation after its tick of
    // this frame.
    TickModules();
    bool switched = false;
    for (int32_t i = 0; i < modules->get_Count(); ++i)
    {
        UiInputModuleBase* module = modules->get_Item(i);
        if (TavixEngine::Object::Equal(module, nullptr))
            continue;
        // The first supported module in list order that asks wins, and later ones are not
        // consulted. With A before B in the list and B active, A takes over as soon as it asks,
        // even if B asks too. If nobody asks, the active module stays.
        if (UiInputModuleBase::IsSupportedHereOf(module) && UiInputModuleBase::WantsActivationOf(module))
        {
            if (activeModule != module)
            {
                SwitchActiveModule(module);
                switched = true;
            }
            break;
        }
    }
    if (activeModule == nullptr)
    {
        // Nobody asked: the first supported module takes over, and starts work next frame.
        for (int32_t i = 0; i < modules->get_Count(); ++i)
        {
            UiInputModuleBase* module = modules->get_Item(i);
            if (TavixEngine::Object::NotEqual(module, nullptr) && UiInputModuleBase::IsSupportedHereOf(module))
            {
                SwitchActiveModule(module);
                break;
            }
        }
        return;
    }
    // A module activated in this frame does not process it; its work starts with the next Update.
    // The module it replaced does not process this frame either.
    if (!switched)
        UiInputModuleBase::ProcessFrameOf(activeModule);
}

// Only the active module is asked, so without one no pointer counts as being over anything.
bool EventSystem::PointerHasHoverTarget(int32_t pointerNumber)
{
    if (activeModule == nullptr)
        return false;
    return UiInputModuleBase::PointerHasHoverTargetOf(activeModule, pointerNumber);
}

// --- selection -------------------------------------------------------------------------------------------
UiEventRecord* EventSystem::SelectionRecord()
{
    // Created on first use and then kept, so later changes made with the system's own record
    // allocate nothing.
    if (selectionRecord == nullptr)
        selectionRecord = VortanNew<UiEventRecord>(this);
    return selectionRecord;
}

// With A selected and B requested, A hears deselect while currentSelection is still A, then the
// field becomes B, and B hears select. Selecting the current object again sends nothing.
void EventSystem::ChangeSelection(GameObject* selection, UiEventRecord* record)
{
    if (changingSelection)
    {
        System::Text::StringBuilder* text = System::Text::StringBuilder::New();
        text->AppendUtf8("The selection was asked to change to ")
            ->Append(ObjectLabel(selection))
            ->AppendUtf8(" while it was already changing (from a select or deselect receiver); the request is dropped.");
        Debug::LogErrorWithContext(text->ToString(), selection);
        return;
    }
    // Set before the first receiver runs and cleared after the last one, so a request made from
    // inside either event meets the check above. Without it, a nested change would be overwritten
    // or notified out of order.
    changingSelection = true;
    if (!TavixEngine::Object::Equal(selection, currentSelection))
    {
        UiEventDispatch::SendTo(currentSelection, record, UiEventDispatch::DeselectCall());
        currentSelection = selection;
        UiEventDispatch::SendTo(currentSelection, record, UiEventDispatch::SelectCall());
    }
    changingSelection = false;
}

// --- hits ------------------------------------------------------------------------------------------------
void EventSystem::CastAllRaycasters(PointerEventRecord* record, HitList* results)
{
    // The caller's list can be reused: old hits are removed first, which also lets hitIndex, the
    // number of results already in the list, start from 0 for this cast.
    VortanNotNull(results)->Clear();
    RaycasterRegistry::RaycasterList* raycasters = RaycasterRegistry::All();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        UiRaycasterBase* raycaster = raycasters->get_Item(i);
        if (TavixEngine::Object::Equal(raycaster, nullptr) || !UiBehaviourBase::IsLiveOf(raycaster))
            continue;
        UiRaycasterBase::CastPointerOf(raycaster, record, results);
    }
    // Each raycaster only appends its hits; the order across raycasters is made here.
    SortHits(results);
}

// Takes copies of both hits and uses the same comparison as SortHits, so the two agree on the
// order.
int32_t EventSystem::CompareHits(RaycastResult a, RaycastResult b)
{
    return CompareHitRecords(a, b);
}

// Ranks two hits by their raycasters alone; a negative result puts a first. Two hits of one
// raycaster tie at 0 without asking it for anything.
int32_t TavixEngine::EventSystems::CompareRaycasterRanks(const RaycastResult& a, const RaycastResult& b)
{
    if (TavixEngine::Object::Equal(a.raycaster, b.raycaster))
        return 0;
    Camera* cameraA = UiRaycasterBase::CastCameraOf(a.raycaster);
    Camera* cameraB = UiRaycasterBase::CastCameraOf(b.raycaster);
    // Camera depth counts only when both raycasters have a camera. With depths 1 for a and 0 for b
    // the result is -1, so a comes first. Equal depths or a missing camera pass the decision on to
    // the sort order.
    if (TavixEngine::Object::NotEqual(cameraA, nullptr) && TavixEngine::Object::NotEqual(cameraB, nullptr))
    {
        const float depthA = cameraA->get_depth();
        const float depthB = cameraB->get_depth();
        if (depthA != depthB)
            return depthA < depthB ? 1 : -1; // the higher camera's hit first
    }
    const int32_t sortA = UiRaycasterBase::SortOrderPriorityOf(a.raycaster);
    const int32_t sortB = UiRaycasterBase::SortOrderPriorityOf(b.raycaster);
    // Higher priority first: with 5 for a and 2 for b, ThreeWay(2, 5) gives -1. The render order
    // below works the same way.
    if (sortA != sortB)
        return ThreeWay(sortB, sortA);
    const int32_t renderA = UiRaycasterBase::RenderOrderPriorityOf(a.raycaster);
    const int32_t renderB = UiRaycasterBase::RenderOrderPriorityOf(b.raycaster);
    return ThreeWay(renderB, renderA);
}

// Ranks two hits by their own fields; the first field that differs decides.
int32_t TavixEngine::EventSystems::CompareHitFields(const RaycastResult& a, const RaycastResult& b)
{
    // An id only identifies a layer, so ids are tested for equality and the layer values behind
    // them give the order, higher first.
    if (a.sortLayerId != b.sortLayerId)
        return ThreeWay(TavixEngine::SortingLayer::GetLayerValueFromID(b.sortLayerId),
                        TavixEngine::SortingLayer::GetLayerValueFromID(a.sortLayerId));
    if (a.sortOrderInLayer != b.sortOrderInLayer)
        return ThreeWay(b.sortOrderInLayer, a.sortOrderInLayer);
    if (a.drawDepth != b.drawDepth)
        return ThreeWay(b.drawDepth, a.drawDepth);
    // Here the arguments are not swapped: the nearer hit comes first, and on equal distance the
    // one appended earlier.
    if (a.hitDistance != b.hitDistance)
        return ThreeWay(a.hitDistance, b.hitDistance);
    return ThreeWay(a.hitIndex, b.hitIndex);
}

namespace
{
// Length of the stretches sorted by insertion before merging starts.
constexpr int32_t kInsertionRun = 16;

// The sort orders positions, not records: a record is 72 bytes, a position 4.
void InsertionSort(const RaycastResult* data, int32_t* order, int32_t begin, int32_t end)
{
    for (int32_t i = begin + 1; i < end; ++i)
    {
        const int32_t item = order[i];
        int32_t j = i - 1;
        // The bound is tested first, so nothing before the run is read. Only a strictly later hit
        // is moved, which keeps equal hits in their order.
        while (j >= begin && CompareHitRecords(data[order[j]], data[item]) > 0)
        {
            order[j + 1] = order[j];
            --j;
        }
        order[j + 1] = item;
    }
}

void MergeRuns(const RaycastResult* data, const int32_t* from, int32_t* to, int32_t begin, int32_t middle, int32_t end)
{
    // Merges the sorted stretches begin to middle and middle to end into the same range of the
    // other buffer. When middle equals end the left stretch is simply copied; that copy is needed
    // because the buffers change roles after the pass.
    int32_t left = begin;
    int32_t right = middle;
    int32_t out = begin;
    while (left < middle && right < end)
    {
        // Taking the left one on a tie keeps the sort stable.
        if (CompareHitRecords(data[from[right]], data[from[left]]) < 0)
            to[out++] = from[right++];
        else
            to[out++] = from[left++];
    }
    while (left < middle)
        to[out++] = from[left++];
    while (right < end)
        to[out++] = from[right++];
}

// Positions hold no references, so they may live in malloc memory; the records' scratch is managed.
std::vector<int32_t> s_Order;
std::vector<int32_t> s_OrderScratch;
System::ArrayOf<RaycastResult>* s_SortScratch = nullptr;
} // namespace

// Stable bottom-up merge sort. For 40 hits, insertion sorts the positions 0-15, 16-31 and 32-39;
// the pass of width 16 merges the first two and copies the third, and the pass of width 32 merges
// the rest. Since all calls share the buffers, a comparison must not start another sort.
void TavixEngine::EventSystems::SortHits(HitList* hits)
{
    const int32_t count = VortanNotNull(hits)->get_Count();
    if (count < 2)
        return;
    // Points straight into the list's storage, so the list must not change until the sorted
    // records are copied back.
    RaycastResult* data = hits->begin();
    // Both buffers are only ever resized together, so testing one is enough. They grow and are
    // kept for later calls.
    if (static_cast<int32_t>(s_Order.size()) < count)
    {
        s_Order.resize(static_cast<size_t>(count));
        s_OrderScratch.resize(static_cast<size_t>(count));
    }
    int32_t* from = s_Order.data();
    int32_t* to = s_OrderScratch.data();
    for (int32_t i = 0; i < count; ++i)
        from[i] = i;
    for (int32_t begin = 0; begin < count; begin += kInsertionRun)
        InsertionSort(data, from, begin, std::min(begin + kInsertionRun, count));
    for (int32_t width = kInsertionRun; width < count; width *= 2)
    {
        for (int32_t begin = 0; begin < count; begin += 2 * width)
        {
            const int32_t middle = std::min(begin + width, count);
            const int32_t end = std::min(begin + 2 * width, count);
            MergeRuns(data, from, to, begin, middle, end);
        }
        // After the swap, from holds the latest order again. The result has to be read through
        // from, because either buffer may hold it, depending on the number of passes.
        std::swap(from, to);
    }
    if (s_SortScratch == nullptr || s_SortScratch->Length() < count)
        s_SortScratch = System::ArrayOf<RaycastResult>::New(count);
    RaycastResult* sorted = s_SortScratch->Data();
    // The records go through the scratch array because writing them in place would overwrite some
    // that are still to be read.
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = data[from[i]];
    std::copy(sorted, sorted + count, data);
    // The scratch keeps no references alive.
    std::fill(sorted, sorted + count, RaycastResult{});
}

// --- engine messages -------------------------------------------------------------------------------------
void EventSystem::OnEnable()
{
    // The first system enabled takes the role; one enabled later does not displace it, and its
    // Update returns at once.
    if (s_ActiveSystem == nullptr)
        s_ActiveSystem = this;
}

// Deactivates the module in use, so a later Update chooses one afresh. The active role is left
// empty and not handed to another enabled system; the next OnEnable takes it.
void EventSystem::OnDisable()
{
    if (activeModule != nullptr)
    {
        UiInputModuleBase::OnModuleDeactivatedOf(activeModule);
        activeModule = nullptr;
    }
    if (s_ActiveSystem == this)
        s_ActiveSystem = nullptr;
}

void EventSystem::OnApplicationFocus(bool hasFocus)
{
    // On other families focusPaused stays as it was. While it is set, Update returns before any
    // module is ticked.
    if (FocusPausesOn(TavixEngine::SystemInfo::get_operatingSystemFamily()))
        focusPaused = !hasFocus;
}

System::String* EventSystem::ToString()
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    text->AppendUtf8("selection: ")->Append(ObjectLabel(currentSelection))->AppendUtf8("\n\n\n");
    // The virtual call gives the text of the module's own class.
    if (activeModule != nullptr)
        text->Append(VortanCallVirtual<&System::Object::ToString>(activeModule));
    else
        text->AppendUtf8("no input module is active");
    return text->ToString();
}
