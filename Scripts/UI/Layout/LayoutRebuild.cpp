/*
 * Turns a changed rect into a queued layout rebuild, runs that rebuild over the rect's tree, and
 * answers which sizes a rect states. A mark climbs from the rect through parents with an enabled
 * container, then queues one pooled job for the topmost rect reached. When the canvas queue runs
 * the job, inputs are gathered from children up to parents and positions handed from parents down
 * to children, first for widths, then for heights. Size queries look at the sources on a single
 * rect and merge their answers by priority. The job pool and the table of queued roots are static
 * and shared by every mark.
 */
#include "Scripts/UI/Layout/LayoutRebuild.h"

#include <cmath>
#include <limits>

#include "Runtime/Objects/ComponentListEdits.h"
#include "Scripts/UI/Layout/LayoutChildCache.h"
#include "Scripts/UI/Layout/LayoutComponentCache.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

// The method names declared here are the strings the TAVIX_LAYOUT_SLOT lines further down hand to
// DeclaredSlot, so a rename has to be made in both places.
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
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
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
// Yields null for a null transform, for one without a parent, and for a parent that is not a
// RectTransform. MarkForRebuild relies on that null to end its climb.
RectTransform* ParentRect(Transform* transform)
{
    return transform != nullptr ? VortanAs<RectTransform>(transform->GetParent()) : nullptr;
}

// A pooled list of the rect's active and enabled components that implement I.
template <class I>
ComponentList* EnabledImplementers(RectTransform* rect, ComponentList* into)
{
    // Callers pass the same list for one rect after another without clearing it, so the result is
    // right only if the collect replaces what the list held before.
    CollectLayoutImplementers<I>(rect->get_gameObject(), into);
    LayoutRebuildJob::DropDisabledBehaviours(into);
    return into;
}
} // namespace

// Creates the pool on first use and subscribes to the driven-properties event in the same step.
// Tying the two together gives one subscription for the life of the pool, and from then on a
// reapply event marks its rect like any other change.
UiObjectPool<LayoutRebuildJob*>* LayoutRebuildJob::JobPool()
{
    if (s_Pool == nullptr)
    {
        using Pool = UiObjectPool<LayoutRebuildJob*>;
        // Resetting the job drops its reference to the rect, so an idle job in the pool does not
        // hold on to a target, and a reused one starts without the last root's hash.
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

// Maps each root to the job waiting for it in the canvas queue. MarkRootForRebuild adds the entry
// after the queue accepted the job, and OnLayoutPhasesDone takes it out.
System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>* LayoutRebuildJob::QueuedJobs()
{
    if (s_Queued == nullptr)
        s_Queued = System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>::New();
    return s_Queued;
}

// Compares the stored hashes, not the object references, so two different pooled jobs set up for
// the same root count as equal.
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

// The root must not be null, since its hash is read here. Storing the hash keeps equality steady
// while the job is queued, without asking the target again.
void LayoutRebuildJob::SetUp(RectTransform* root)
{
    target = root;
    targetHash = root->GetHashCode();
}

// Runs from the end because RemoveAt shifts later items down. With [A, B, C] and both B and C
// disabled, i = 2 removes C, i = 1 removes B, and A is still at index 0. Going forward, removing B
// would move C into a place already visited. A component that is not a Behaviour has no enabled
// state to test and stays in the list.
void LayoutRebuildJob::DropDisabledBehaviours(ComponentList* components)
{
    for (int32_t i = components->get_Count() - 1; i >= 0; --i)
    {
        Behaviour* behaviour = LayoutComponentCache::AsBehaviour(components->get_Item(i));
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            components->RemoveAt(i);
    }
}

// The live test has to come first: ParentRect gives null at the top of the tree, and
// EnabledImplementers dereferences the rect.
bool LayoutRebuildJob::HasEnabledContainer(RectTransform* parent, ComponentList* scratch)
{
    return TavixEngine::Object::IsAlive(parent) && EnabledImplementers<LayoutContainer>(parent, scratch)->get_Count() > 0;
}

bool LayoutRebuildJob::HasEnabledArranger(RectTransform* rect, ComponentList* scratch)
{
    return TavixEngine::Object::IsAlive(rect) && EnabledImplementers<LayoutArranger>(rect, scratch)->get_Count() > 0;
}

// Finds the rect whose layout depends on the changed one and queues that rect, not the changed one
// itself. Marks on several children of one group therefore lead to the same root and end up as one
// job.
void LayoutRebuildJob::MarkForRebuild(RectTransform* rect)
{
    JobPool(); // the class's first use subscribes to the driven-properties event
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    ComponentList* scratch = UiListPool<Component*>::Get();
    RectTransform* root = rect;
    // Climbs while the direct parent has an enabled container. For canvas > panel (container) >
    // row (container) > button, marking the button moves root to row, then to panel, and stops
    // because the canvas has none. A gap ends the climb even if a container sits higher up.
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
    // The dead-rect return above happens before the list is taken, so this one release covers each
    // path that holds it.
    UiListPool<Component*>::Release(scratch);
}

// Queues at most one job per root. A second mark for a root that is still in the table is dropped,
// because the waiting job will cover it.
void LayoutRebuildJob::MarkRootForRebuild(RectTransform* root)
{
    if (!TavixEngine::Object::IsAlive(root))
        return;
    // The job is taken before the duplicate test because the canvas queue has to be offered a
    // set-up job.
    LayoutRebuildJob* job = JobPool()->Get();
    job->SetUp(root);
    // The table is asked first, so a root already waiting does not reach the canvas queue.
    // Whichever of the two refuses, the job was not queued and goes straight back to the pool.
    if (QueuedJobs()->ContainsKey(root) || !CanvasRebuildQueue::TryQueueForLayout(AsRebuildable(job)))
    {
        JobPool()->Release(job);
        return;
    }
    // Entered only once the queue has accepted the job. An entry for a refused job would block
    // later marks of this root, as no finished run would remove it.
    QueuedJobs()->set_Item(root, job);
}

// Ends the life of a queued job: its table entry goes, then the job returns to the pool. After
// this the same root can be queued again.
void LayoutRebuildJob::OnLayoutPhasesDone()
{
    LayoutRebuildJob* queued = nullptr;
    // The entry is removed only if it still names this very job, so finishing one job cannot drop
    // the entry of another. This must precede the release, because the reset clears the target
    // used as the key.
    if (target != nullptr && QueuedJobs()->TryGetValue(target, queued) && queued == this)
        QueuedJobs()->Remove(target);
    JobPool()->Release(this);
}

// Runs the passes at once, without the canvas queue or the table of queued roots. A job already
// waiting for the same root is left in place and still runs later.
void LayoutRebuildJob::RebuildNow(RectTransform* root)
{
    LayoutRebuildJob* job = JobPool()->Get();
    job->SetUp(VortanNotNull(root));
    job->RunPasses();
    JobPool()->Release(job);
}

// The queue may call this for several phases, but the whole layout is done in LayoutMain; in other
// phases the job does nothing.
void LayoutRebuildJob::RunRebuildPhase(RebuildPhase phase)
{
    if (phase == RebuildPhase::LayoutMain)
        RunPasses();
}

void LayoutRebuildJob::RunPasses()
{
    // Both objects live until the function returns, so the four walks share one cache use and one
    // run of child lists.
    const LayoutComponentCache::Use cache;
    const LayoutChildCache::Run children;
    // The order matters. Inputs must be known before a group can divide its space, and widths are
    // settled before heights are computed because a height may depend on the width, as with
    // wrapped text.
    WalkComputeInputs(target, &LayoutSizeSource::ComputeWidthInputsOf);
    WalkArrange(target, &LayoutArranger::ArrangeWidthsOf);
    WalkComputeInputs(target, &LayoutSizeSource::ComputeHeightInputsOf);
    WalkArrange(target, &LayoutArranger::ArrangeHeightsOf);
}

namespace
{
// Without a container and without a source that computes inputs, a rect without children has nothing
// to call whichever of its sources are enabled: the leaves of a group end here. Asked by the parent's
// loop, so a leaf costs no visit of its own.
bool MayComputeInputs(LayoutComponentCache::View components)
{
    return components.Has(LayoutComponentCache::kContainer) || components.HasSourceWithInputs();
}

// Tests whether an arranger is present, not whether it is enabled; WalkArrange makes the second
// test after the visit. Rects below a child without an arranger are not reached through it.
bool IsArrangeLeaf(LayoutComponentCache::View components)
{
    return !components.Has(LayoutComponentCache::kArranger);
}
} // namespace

// Visits children before calling the rect's own sources, since a group's inputs are built from
// what its children state. The action is the width or the height slot, so one walk serves both
// axes.
void LayoutRebuildJob::WalkComputeInputs(RectTransform* rect, Pass action)
{
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    const LayoutComponentCache::View components = LayoutComponentCache::Of(rect);
    // -1 means not counted yet. The count is read early only when the leaf test needs it, and
    // otherwise comes from the child list below.
    int32_t children = -1;
    if (!MayComputeInputs(components))
    {
        children = rect->get_childCount();
        if (children == 0)
            return;
    }
    const bool container = components.Has(LayoutComponentCache::kContainer);
    const LayoutComponentCache::Enabled sources(components, LayoutComponentCache::kSizeSource);
    // A present container counts even when disabled: its children may still state sizes.
    if (sources.Count() == 0 && !container)
        return;
    // Taken only after the early returns, so rects that end the walk do not ask for a child list.
    const LayoutChildCache::Children list = LayoutChildCache::Of(rect);
    if (children < 0)
        children = list.Count();
    // When an earlier walk noted that no child needs a visit, the loop is skipped and only the
    // rect's own sources are called.
    if (!list.AllLeavesFor(LayoutChildCache::kComputeLeaves))
    {
        // Read before the children are examined, so the note below is tied to the component state
        // that the check began with.
        const uint64_t componentEdits = ComponentListEdits();
        bool allLeaves = true;
        for (int32_t i = 0; i < children; ++i)
        {
            RectTransform* child = list.At(i);
            // A child needs a visit if it may compute inputs itself or has children that might.
            // Three childless children whose sources have no inputs leave allLeaves true; give one
            // of them a child and it is visited and the note is not made. Dead children are passed
            // over without affecting the note.
            if (TavixEngine::Object::IsAlive(child) && (MayComputeInputs(list.ViewAt(i, child)) || list.ChildCountAt(i, child) != 0))
            {
                allLeaves = false;
                WalkComputeInputs(child, action);
            }
        }
        if (allLeaves)
            list.NoteAllLeaves(LayoutChildCache::kComputeLeaves, componentEdits);
    }
    for (int32_t i = 0; i < sources.Count(); ++i)
    {
        // The element's own inputs compute nothing: not calling them cannot be seen.
        if ((sources.At(i).roles & LayoutComponentCache::kNoInputs) == 0)
            action(sources.At(i).component);
    }
}

// Works in the opposite direction to WalkComputeInputs: the rect's own arrangers run first, then
// the children, because a child can only divide its space once its parent has set its size.
void LayoutRebuildJob::WalkArrange(RectTransform* rect, Pass action)
{
    if (!TavixEngine::Object::IsAlive(rect))
        return;
    const LayoutComponentCache::View components = LayoutComponentCache::Of(rect);
    if (IsArrangeLeaf(components))
        return;
    const LayoutComponentCache::Enabled arrangers(components, LayoutComponentCache::kArranger);
    // With every arranger disabled the branch ends here, and arrangers deeper down are not run
    // from this root.
    if (arrangers.Count() == 0)
        return;
    // Self arrangers first: a fitter sizes the rect its group then fills.
    for (const bool selfArrangers : {true, false})
    {
        // Each pass goes through the full list and picks one kind. For [group, fitter] the first
        // pass calls the fitter and the second the group, while arrangers of the same kind keep
        // their list order.
        for (int32_t i = 0; i < arrangers.Count(); ++i)
        {
            const LayoutComponentCache::Entry& arranger = arrangers.At(i);
            if (((arranger.roles & LayoutComponentCache::kSelfArranger) != 0) == selfArrangers)
                action(arranger.component);
        }
    }
    // Asked for only after the rect's own arrangers have run.
    const LayoutChildCache::Children list = LayoutChildCache::Of(rect);
    if (list.AllLeavesFor(LayoutChildCache::kArrangeLeaves))
        return;
    const uint64_t componentEdits = ComponentListEdits();
    bool allLeaves = true;
    const int32_t children = list.Count();
    for (int32_t i = 0; i < children; ++i)
    {
        RectTransform* child = list.At(i);
        // Unlike the input walk, the number of grandchildren plays no part: a child without an
        // arranger ends its branch whatever lies under it.
        if (TavixEngine::Object::IsAlive(child) && !IsArrangeLeaf(list.ViewAt(i, child)))
        {
            allLeaves = false;
            WalkArrange(child, action);
        }
    }
    if (allLeaves)
        list.NoteAllLeaves(LayoutChildCache::kArrangeLeaves, componentEdits);
}

// --- LayoutQuery ------------------------------------------------------------------------------------
float LayoutQuery::GetMinimumSize(RectTransform* rect, int32_t axis)
{
    // Axis 0 is width and any other value is taken as height. The same rule holds for each axis
    // parameter below.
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
    // The two queries are merged separately, so the minimum and the desired size may come from
    // different components. A minimum of 50 against a desired size of 30 answers 50.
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
    // 0 is the answer when no enabled source states a usable value, so such a rect asks for no
    // share of spare space.
    return QueryLayoutValue(rect, &LayoutSizeSource::GrowWidthOf, 0.0f);
}

float LayoutQuery::GetGrowHeight(RectTransform* rect)
{
    return QueryLayoutValue(rect, &LayoutSizeSource::GrowHeightOf, 0.0f);
}

namespace
{
// The value the enabled sources state: the highest priority wins, among equals the largest value.
class StatedMerge
{
public:
    explicit StatedMerge(float defaultValue) : m_Value(defaultValue) {}
    // Whether a source of the priority can change the answer (else its value is not asked).
    bool Wants(int32_t priority) const { return priority >= m_Best; }
    // Takes one source's answer into the merge. Starting from 0, offers of 100 at priority 0, then
    // 40 and 60 at priority 1, give 60. An offer of -1 at priority 2 would change nothing, and
    // since it does not raise m_Best either, lower priorities still count. NaN fails the >= test
    // and is rejected with the negatives.
    void Offer(Component* candidate, int32_t priority, float stated)
    {
        // Negative states nothing; so does a size a script made non-finite, which would spread to
        // every sibling's position.
        if (!(stated >= 0.0f) || !std::isfinite(stated))
            return;
        // A higher priority replaces the value even with a smaller one; size is compared only
        // between equal priorities.
        if (priority > m_Best)
        {
            m_Value = stated;
            m_Best = priority;
            m_Source = candidate;
        }
        else if (stated > m_Value)
        {
            m_Value = stated;
            m_Source = candidate;
        }
    }
    float Value() const { return m_Value; }
    // Null while the default still stands. On a tie in both priority and value the earlier source
    // is kept.
    Component* Source() const { return m_Source; }

private:
    float m_Value;
    // Starting at the lowest possible priority lets a source of any priority be asked. One that
    // has exactly this priority takes the equal branch and must exceed the default to replace it.
    int32_t m_Best = std::numeric_limits<int32_t>::min();
    Component* m_Source = nullptr;
};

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
    // A dead or null rect answers 0 whatever default was passed, with source left null. The
    // default applies to a live rect on which no enabled source states a usable value.
    if (!TavixEngine::Object::IsAlive(rect))
        return 0.0f;
    ComponentList* sources = UiListPool<Component*>::Get();
    CollectLayoutImplementers<LayoutSizeSource>(rect->get_gameObject(), sources);
    const float value = StatedValue(sources, selector, defaultValue, source);
    UiListPool<Component*>::Release(sources);
    return value;
}

namespace
{
float StatedValue(ComponentList* sources, LayoutQuery::Selector selector, float defaultValue, Component*& source)
{
    StatedMerge merge(defaultValue);
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        Component* candidate = sources->get_Item(i);
        Behaviour* behaviour = LayoutComponentCache::AsBehaviour(candidate);
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        // The priority is asked before the value, so a source outranked by an earlier one does not
        // have its selector called.
        const int32_t priority = LayoutSizeSource::SizePriorityOf(candidate);
        if (merge.Wants(priority))
            merge.Offer(candidate, priority, selector(candidate));
    }
    source = merge.Source();
    return merge.Value();
}

// The same over a view's sources.
float StatedValue(LayoutComponentCache::View sources, LayoutQuery::Selector selector)
{
    StatedMerge merge(0.0f);
    for (const LayoutComponentCache::Entry& entry : sources)
    {
        // A view also holds layout components that are not size sources, so the role is tested
        // before any size slot is called on the entry.
        if ((entry.roles & LayoutComponentCache::kSizeSource) == 0 || !LayoutComponentCache::IsEnabledEntry(entry))
            continue;
        const int32_t priority = LayoutSizeSource::SizePriorityOf(entry.component);
        if (merge.Wants(priority))
            merge.Offer(entry.component, priority, selector(entry.component));
    }
    return merge.Value();
}

// What a merge from 0 answers after one source of the priority offered the value.
float SingleStated(int32_t priority, float stated)
{
    if (!(stated >= 0.0f) || !std::isfinite(stated))
        return 0.0f;
    // Mirrors StatedMerge: a source at the lowest priority does not outrank the starting state and
    // needs a value above 0 to count. This has to stay in step with Offer, or a lone source would
    // measure differently from a merged one.
    return priority > std::numeric_limits<int32_t>::min() || stated > 0.0f ? stated : 0.0f;
}

// Up to this many sources of one rect that all answer quietly are read once each.
constexpr int32_t kQuietSources = 8;

// What one quiet source states on an axis.
struct QuietSource
{
    Component* component;
    int32_t priority;
    float minimum;
    float desired;
    float grow;
};

// Reads the priority and all three sizes for one axis in a single go. As a template it calls the
// getters on the type it is given instead of going through the interface slots.
template <class Source>
void ReadOwnSizes(Source* source, int32_t axis, QuietSource& into)
{
    into.priority = source->get_sizePriority();
    into.minimum = axis == 0 ? source->get_minimumWidth() : source->get_minimumHeight();
    into.desired = axis == 0 ? source->get_desiredWidth() : source->get_desiredHeight();
    into.grow = axis == 0 ? source->get_growWidth() : source->get_growHeight();
}

// The enabled sources' sizes when every source answers quietly; false otherwise (what was read so far
// was read without effect). The quiet classes' implementations are the element's and the groups' own,
// so they are called directly.
bool ReadQuietSources(LayoutComponentCache::View view, int32_t axis, QuietSource* into, int32_t& count)
{
    count = 0;
    for (const LayoutComponentCache::Entry& entry : view)
    {
        if ((entry.roles & LayoutComponentCache::kSizeSource) == 0)
            continue;
        // Tested before the enabled check, so even a disabled source that is not quiet makes the
        // whole read fail. With eight sources already stored, a ninth also fails here, before it
        // could be written past the end of the array. The caller then ignores what was filled in.
        if ((entry.roles & LayoutComponentCache::kQuietSizes) == 0 || count == kQuietSources)
            return false;
        if (!LayoutComponentCache::IsEnabledEntry(entry))
            continue;
        QuietSource& source = into[count++];
        source.component = entry.component;
        // The role decides the cast: quiet sources without kElementSizes are treated as
        // LayoutGroupBase. Giving kQuietSizes to a class outside these two families would make the
        // static_cast wrong.
        if ((entry.roles & LayoutComponentCache::kElementSizes) != 0)
            ReadOwnSizes(static_cast<LayoutElement*>(entry.component), axis, source);
        else
            ReadOwnSizes(static_cast<LayoutGroupBase*>(entry.component), axis, source);
    }
    return true;
}
} // namespace

namespace
{
// A group's usual child: one layout element and no other layout component. Its fields are the answers.
bool IsLoneElement(LayoutComponentCache::View view)
{
    constexpr uint16_t kElementSource = uint16_t(LayoutComponentCache::kSizeSource) | uint16_t(LayoutComponentCache::kElementSizes);
    // The length is compared first, so begin() is not dereferenced on an empty view. Both role
    // bits must be set; testing for either one would let other sources through to the
    // LayoutElement cast.
    return view.end() - view.begin() == 1 && (view.begin()->roles & kElementSource) == kElementSource;
}

// What the merges from 0 leave when one source offered its sizes.
ChildSizes FromOneSource(const QuietSource& source)
{
    // Gives the same result as three merges with a single offer each. A minimum of 50, desired 30
    // and grow 1 becomes minimum 50, desired 50, grow 1.
    ChildSizes sizes;
    sizes.minimum = SingleStated(source.priority, source.minimum);
    const float wanted = SingleStated(source.priority, source.desired);
    sizes.desired = sizes.minimum > wanted ? sizes.minimum : wanted;
    sizes.grow = SingleStated(source.priority, source.grow);
    return sizes;
}

ChildSizes LoneElementSizes(const LayoutComponentCache::Entry& entry, int32_t axis)
{
    // A lone element may still be disabled, and then gives the same default ChildSizes that
    // MergedSizes returns when no source is enabled.
    if (!LayoutComponentCache::IsEnabledEntry(entry))
        return ChildSizes{};
    QuietSource source{entry.component, 0, 0.0f, 0.0f, 0.0f};
    ReadOwnSizes(static_cast<LayoutElement*>(entry.component), axis, source);
    return FromOneSource(source);
}

// Staying out of line keeps its array of QuietSource off the stack of the lone-element route in
// MeasureLayoutSizes.
[[gnu::noinline]] ChildSizes MergedSizes(LayoutComponentCache::View sources, int32_t axis);
} // namespace

ChildSizes LayoutQuery::MeasureSizes(RectTransform* rect, int32_t axis)
{
    // Declared first so that the view taken on the next line is read entirely within this cache
    // use.
    const LayoutComponentCache::Use use;
    return MeasureLayoutSizes(LayoutComponentCache::Of(VortanNotNull(rect)), axis);
}

// Picks the short route for a single layout element and leaves other views, empty ones included,
// to MergedSizes.
ChildSizes TavixEngine::UI::MeasureLayoutSizes(LayoutComponentCache::View sources, int32_t axis)
{
    if (IsLoneElement(sources))
        return LoneElementSizes(*sources.begin(), axis);
    return MergedSizes(sources, axis);
}

namespace
{
ChildSizes MergedSizes(LayoutComponentCache::View sources, int32_t axis)
{
    using Selector = LayoutQuery::Selector;
    ChildSizes sizes;
    QuietSource quiet[kQuietSources];
    int32_t count = 0;
    const bool allQuiet = ReadQuietSources(sources, axis, quiet, count);
    // With at most one enabled source there is nothing to merge.
    if (allQuiet && count <= 1)
        return count == 1 ? FromOneSource(quiet[0]) : sizes;
    if (allQuiet)
    {
        // Their answers cannot change between the queries, so one reading gives what each would.
        StatedMerge least(0.0f);
        // Each size needs its own merge because each can have a different winner. At equal
        // priority, A with minimum 20 and desired -1 and B with minimum 10 and desired 80 give
        // minimum 20 from A and desired 80 from B.
        StatedMerge wanted(0.0f);
        StatedMerge grows(0.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            const QuietSource& source = quiet[i];
            if (least.Wants(source.priority))
                least.Offer(source.component, source.priority, source.minimum);
            if (wanted.Wants(source.priority))
                wanted.Offer(source.component, source.priority, source.desired);
            if (grows.Wants(source.priority))
                grows.Offer(source.component, source.priority, source.grow);
        }
        sizes.minimum = least.Value();
        sizes.desired = least.Value() > wanted.Value() ? least.Value() : wanted.Value();
        sizes.grow = grows.Value();
        return sizes;
    }
    // Reached when some source is not quiet or there are too many for the array. These sources are
    // called through the interface slots, one merge per size.
    const Selector minimum = axis == 0 ? &LayoutSizeSource::MinimumWidthOf : &LayoutSizeSource::MinimumHeightOf;
    const Selector desired = axis == 0 ? &LayoutSizeSource::DesiredWidthOf : &LayoutSizeSource::DesiredHeightOf;
    const Selector grow = axis == 0 ? &LayoutSizeSource::GrowWidthOf : &LayoutSizeSource::GrowHeightOf;
    sizes.minimum = StatedValue(sources, minimum);
    // The minimum is asked a second time on purpose of equivalence: separate minimum and desired
    // queries would also ask it twice, and a source that is not quiet may answer differently or
    // have effects on each call. Reusing the first result would change the sequence of calls it
    // sees.
    const float least = StatedValue(sources, minimum);
    const float wanted = StatedValue(sources, desired);
    sizes.desired = least > wanted ? least : wanted;
    sizes.grow = StatedValue(sources, grow);
    return sizes;
}
} // namespace
