#include "Scripts/UI/Layout/LayoutRebuild.h"

#include <cmath>
#include <limits>

#include "Scripts/UI/Layout/LayoutComponentCache.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(LayoutSizeSource, UI::kImage, "TavixEngine.UI", "LayoutSizeSource",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(ComputeWidthInputs, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(ComputeHeightInputs, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(get_minimumWidth, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_desiredWidth, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_growWidth, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_minimumHeight, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_desiredHeight, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_growHeight, float(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_ABSTRACT_METHOD(get_sizePriority, int32_t(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutArranger, UI::kImage, "TavixEngine.UI", "LayoutArranger",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(ArrangeWidths, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(ArrangeHeights, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SelfLayoutArranger, UI::kImage, "TavixEngine.UI", "SelfLayoutArranger",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutContainer, UI::kImage, "TavixEngine.UI", "LayoutContainer",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutOptOut, UI::kImage, "TavixEngine.UI", "LayoutOptOut",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(get_excludeFromLayout, bool(), kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutRebuildJob, UI::kImage, "TavixEngine.UI", "LayoutRebuildJob", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_FIELD(target, kVortanFieldAttrPrivate);
    VORTAN_FIELD(targetHash, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Pool, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Queued, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MarkForRebuild, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MarkRootForRebuild, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(RebuildNow, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(GetHashCode, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Equals, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(ToString, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LayoutQuery, UI::kImage, "TavixEngine.UI", "LayoutQuery",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(GetMinimumSize, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetDesiredSize, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetGrowSize, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetMinimumWidth, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetMinimumHeight, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetDesiredWidth, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetDesiredHeight, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetGrowWidth, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetGrowHeight, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

// --- the interfaces' calls --------------------------------------------------------------------------
#define TAVIX_LAYOUT_SLOT(Interface, Function, Result, Slot)                                                        \
    Result Interface::Function(Component* component)                                                               \
    {                                                                                                              \
        static DeclaredSlotSite s_Site{DeclaredSlot<Interface>(Slot, 0)};                                          \
        return CallDeclaredSlotAt<Result>(s_Site, component);                                                      \
    }

TAVIX_LAYOUT_SLOT(LayoutSizeSource, ComputeWidthInputsOf, void, "ComputeWidthInputs")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, ComputeHeightInputsOf, void, "ComputeHeightInputs")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, MinimumWidthOf, float, "get_minimumWidth")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, DesiredWidthOf, float, "get_desiredWidth")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, GrowWidthOf, float, "get_growWidth")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, MinimumHeightOf, float, "get_minimumHeight")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, DesiredHeightOf, float, "get_desiredHeight")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, GrowHeightOf, float, "get_growHeight")
TAVIX_LAYOUT_SLOT(LayoutSizeSource, SizePriorityOf, int32_t, "get_sizePriority")
TAVIX_LAYOUT_SLOT(LayoutArranger, ArrangeWidthsOf, void, "ArrangeWidths")
TAVIX_LAYOUT_SLOT(LayoutArranger, ArrangeHeightsOf, void, "ArrangeHeights")
TAVIX_LAYOUT_SLOT(LayoutOptOut, ExcludeFromLayoutOf, bool, "get_excludeFromLayout")

#undef TAVIX_LAYOUT_SLOT

// --- LayoutRebuildJob -------------------------------------------------------------------------------
namespace
{
RectTransform* ParentRect(Transform* transform)
{
    return transform != nullptr ? VortanAs<RectTransform>(transform->GetParent()) : nullptr;
}

RectTransform* ChildRect(RectTransform* rect, int32_t index)
{
    return VortanAs<RectTransform>(rect->GetChild(index));
}

// A pooled list of the rect's active and enabled components that implement I.
template <class I>
ComponentList* EnabledImplementers(RectTransform* rect, ComponentList* into)
{
    CollectLayoutImplementers<I>(rect->get_gameObject(), into);
    LayoutRebuildJob::DropDisabledBehaviours(into);
    return into;
}
} // namespace

UiObjectPool<LayoutRebuildJob*>* LayoutRebuildJob::JobPool()
{
    if (s_Pool == nullptr)
    {
        using Pool = UiObjectPool<LayoutRebuildJob*>;
        s_Pool = VortanNew<Pool>(nullptr, VortanDelegateForCallable<Pool::Action, void, LayoutRebuildJob*>([](LayoutRebuildJob* job) {
                                     job->target = nullptr;
                                     job->targetHash = 0;
                                 }));
        RectTransform::add_reapplyDrivenProperties(
            VortanDelegateForCallable<RectTransform::ReapplyDrivenProperties, void, RectTransform*>(
                [](RectTransform* driven) { MarkForRebuild(driven); }));
    }
    return s_Pool;
}

System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>* LayoutRebuildJob::QueuedJobs()
{
    if (s_Queued == nullptr)
        s_Queued = System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>::New();
    return s_Queued;
}

bool LayoutRebuildJob::Equals(System::Object* other)
{
    auto* job = VortanAs<LayoutRebuildJob>(other);
    return job != nullptr && job->targetHash == targetHash;
}

System::String* LayoutRebuildJob::ToString()
{
    return System::String::Concat(System::String::New("(Layout Rebuilder for) "),
                                  target != nullptr ? VortanCallVirtual<&System::Object::ToString>(target) : System::String::New(""));
}

void LayoutRebuildJob::SetUp(RectTransform* root)
{
    target = root;
    targetHash = root->GetHashCode();
}

void LayoutRebuildJob::DropDisabledBehaviours(ComponentList* components)
{
    for (int32_t i = components->get_Count() - 1; i >= 0; --i)
    {
        Behaviour* behaviour = LayoutComponentCache::AsBehaviour(components->get_Item(i));
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            components->RemoveAt(i);
    }
}

bool LayoutRebuildJob::HasEnabledContainer(RectTransform* parent, ComponentList* scratch)
{
    return TavixEngine::Object::IsAlive(parent) && EnabledImplementers<LayoutContainer>(parent, scratch)->get_Count() > 0;
}

bool LayoutRebuildJob::HasEnabledArranger(RectTransform* rect, ComponentList* scratch)
{
    return TavixEngine::Object::IsAlive(rect) && EnabledImplementers<LayoutArranger>(rect, scratch)->get_Count() > 0;
}

void LayoutRebuildJob::MarkForRebuild(RectTransform* rect)
{
    JobPool(); // the class's first use subscribes to the driven-properties event
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    ComponentList* scratch = UiListPool<Component*>::Get();
    RectTransform* root = rect;
    for (;;)
    {
        RectTransform* parent = ParentRect(root);
        if (!HasEnabledContainer(parent, scratch))
            break;
        root = parent;
    }
    // Outside any layout group and without an arranger of its own, an element has no layout.
    if (root != rect || HasEnabledArranger(root, scratch))
        MarkRootForRebuild(root);
    UiListPool<Component*>::Release(scratch);
}

void LayoutRebuildJob::MarkRootForRebuild(RectTransform* root)
{
    if (!TavixEngine::Object::IsAlive(root))
        return;
    LayoutRebuildJob* job = JobPool()->Get();
    job->SetUp(root);
    if (QueuedJobs()->ContainsKey(root) || !CanvasRebuildQueue::TryQueueForLayout(AsRebuildable(job)))
    {
        JobPool()->Release(job);
        return;
    }
    QueuedJobs()->set_Item(root, job);
}

void LayoutRebuildJob::OnLayoutPhasesDone()
{
    LayoutRebuildJob* queued = nullptr;
    if (target != nullptr && QueuedJobs()->TryGetValue(target, queued) && queued == this)
        QueuedJobs()->Remove(target);
    JobPool()->Release(this);
}

void LayoutRebuildJob::RebuildNow(RectTransform* root)
{
    LayoutRebuildJob* job = JobPool()->Get();
    job->SetUp(VortanNotNull(root));
    job->RunPasses();
    JobPool()->Release(job);
}

void LayoutRebuildJob::RunRebuildPhase(RebuildPhase phase)
{
    if (phase == RebuildPhase::LayoutMain)
        RunPasses();
}

void LayoutRebuildJob::RunPasses()
{
    const LayoutComponentCache::Use cache;
    WalkComputeInputs(target, &LayoutSizeSource::ComputeWidthInputsOf);
    WalkArrange(target, &LayoutArranger::ArrangeWidthsOf);
    WalkComputeInputs(target, &LayoutSizeSource::ComputeHeightInputsOf);
    WalkArrange(target, &LayoutArranger::ArrangeHeightsOf);
}

void LayoutRebuildJob::WalkComputeInputs(RectTransform* rect, Pass action)
{
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    ComponentList* sources = EnabledImplementers<LayoutSizeSource>(rect, UiListPool<Component*>::Get());
    // A present container counts even when disabled: its children may still state sizes.
    bool visitChildren = sources->get_Count() > 0;
    if (!visitChildren)
    {
        ComponentList* containers = UiListPool<Component*>::Get();
        CollectLayoutImplementers<LayoutContainer>(rect->get_gameObject(), containers);
        visitChildren = containers->get_Count() > 0;
        UiListPool<Component*>::Release(containers);
    }
    if (visitChildren)
    {
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            WalkComputeInputs(ChildRect(rect, i), action);
        for (int32_t i = 0; i < sources->get_Count(); ++i)
            action(sources->get_Item(i));
    }
    UiListPool<Component*>::Release(sources);
}

void LayoutRebuildJob::WalkArrange(RectTransform* rect, Pass action)
{
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    ComponentList* arrangers = EnabledImplementers<LayoutArranger>(rect, UiListPool<Component*>::Get());
    if (arrangers->get_Count() > 0)
    {
        // Self arrangers first: a fitter sizes the rect its group then fills.
        for (const bool selfArrangers : {true, false})
        {
            for (int32_t i = 0; i < arrangers->get_Count(); ++i)
            {
                if ((VortanAs<SelfLayoutArranger>(arrangers->get_Item(i)) != nullptr) == selfArrangers)
                    action(arrangers->get_Item(i));
            }
        }
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            WalkArrange(ChildRect(rect, i), action);
    }
    UiListPool<Component*>::Release(arrangers);
}

// --- LayoutQuery ------------------------------------------------------------------------------------
float LayoutQuery::GetMinimumSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetMinimumWidth(rect) : GetMinimumHeight(rect);
}

float LayoutQuery::GetDesiredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetDesiredWidth(rect) : GetDesiredHeight(rect);
}

float LayoutQuery::GetGrowSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetGrowWidth(rect) : GetGrowHeight(rect);
}

float LayoutQuery::GetMinimumWidth(RectTransform* rect)
{
    return QueryLayoutValue(rect, &LayoutSizeSource::MinimumWidthOf, 0.0f);
}

float LayoutQuery::GetMinimumHeight(RectTransform* rect)
{
    return QueryLayoutValue(rect, &LayoutSizeSource::MinimumHeightOf, 0.0f);
}

namespace
{
// The desired size never below the minimum.
float AtLeastMinimum(RectTransform* rect, LayoutQuery::Selector minimum, LayoutQuery::Selector desired)
{
    const float least = LayoutQuery::QueryLayoutValue(rect, minimum, 0.0f);
    const float wanted = LayoutQuery::QueryLayoutValue(rect, desired, 0.0f);
    return least > wanted ? least : wanted;
}
} // namespace

float LayoutQuery::GetDesiredWidth(RectTransform* rect)
{
    return AtLeastMinimum(rect, &LayoutSizeSource::MinimumWidthOf, &LayoutSizeSource::DesiredWidthOf);
}

float LayoutQuery::GetDesiredHeight(RectTransform* rect)
{
    return AtLeastMinimum(rect, &LayoutSizeSource::MinimumHeightOf, &LayoutSizeSource::DesiredHeightOf);
}

float LayoutQuery::GetGrowWidth(RectTransform* rect)
{
    return QueryLayoutValue(rect, &LayoutSizeSource::GrowWidthOf, 0.0f);
}

float LayoutQuery::GetGrowHeight(RectTransform* rect)
{
    return QueryLayoutValue(rect, &LayoutSizeSource::GrowHeightOf, 0.0f);
}

namespace
{
// The value the enabled sources state: the highest priority wins, among equals the largest value.
float StatedValue(ComponentList* sources, LayoutQuery::Selector selector, float defaultValue, Component*& source);
} // namespace

float LayoutQuery::QueryLayoutValue(RectTransform* rect, Selector selector, float defaultValue)
{
    Component* source = nullptr;
    return QueryLayoutValue(rect, selector, defaultValue, source);
}

float LayoutQuery::QueryLayoutValue(RectTransform* rect, Selector selector, float defaultValue, Component*& source)
{
    source = nullptr;
    if (!TavixEngine::Object::IsAlive(rect))
        return 0.0f;
    ComponentList* sources = UiListPool<Component*>::Get();
    CollectLayoutImplementers<LayoutSizeSource>(rect->get_gameObject(), sources);
    const float value = StatedValue(sources, selector, defaultValue, source);
    UiListPool<Component*>::Release(sources);
    return value;
}

float LayoutQuery::QueryCollectedValue(ComponentList* sources, Selector selector, float defaultValue)
{
    Component* source = nullptr;
    return StatedValue(sources, selector, defaultValue, source);
}

namespace
{
float StatedValue(ComponentList* sources, LayoutQuery::Selector selector, float defaultValue, Component*& source)
{
    float value = defaultValue;
    int32_t best = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        Component* candidate = sources->get_Item(i);
        Behaviour* behaviour = LayoutComponentCache::AsBehaviour(candidate);
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        const int32_t priority = LayoutSizeSource::SizePriorityOf(candidate);
        if (priority < best)
            continue;
        const float stated = selector(candidate);
        // Negative states nothing; so does a size a script made non-finite, which would spread to
        // every sibling's position.
        if (!(stated >= 0.0f) || !std::isfinite(stated))
            continue;
        if (priority > best)
        {
            value = stated;
            best = priority;
            source = candidate;
        }
        else if (stated > value)
        {
            value = stated;
            source = candidate;
        }
    }
    return value;
}
} // namespace
