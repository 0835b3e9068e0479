#pragma once

#include <cstdint>

#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/Core/ComponentLookup.h"

namespace TavixEngine::UI
{
// What one child states on one axis, as a group measures it.
struct ChildSizes
{
    float minimum = 0.0f;
    float desired = 0.0f;
    float grow = 0.0f;
};

// VortanAs<RectTransform>, without the walk over the class tree for a rect transform itself.
inline RectTransform* AsRectTransform(System::Object* object)
{
    static VortanClass* const s_Rect = RectTransform::StaticClass();
    if (object != nullptr && object->m_VortanClass == s_Rect)
        return static_cast<RectTransform*>(object);
    return VortanAs<RectTransform>(object);
}

// A component that states sizes; negative values state nothing.
class LayoutSizeSource : public System::Object
{
    VORTAN_CLASS(LayoutSizeSource, System::Object)

public:
    static void ComputeWidthInputsOf(Component* source);
    static void ComputeHeightInputsOf(Component* source);
    static float MinimumWidthOf(Component* source);
    static float DesiredWidthOf(Component* source);
    static float GrowWidthOf(Component* source);
    static float MinimumHeightOf(Component* source);
    static float DesiredHeightOf(Component* source);
    static float GrowHeightOf(Component* source);
    static int32_t SizePriorityOf(Component* source);
};

// A component that sets rectangles.
class LayoutArranger : public System::Object
{
    VORTAN_CLASS(LayoutArranger, System::Object)

public:
    static void ArrangeWidthsOf(Component* arranger);
    static void ArrangeHeightsOf(Component* arranger);
};

// An arranger of its own rect transform.
class SelfLayoutArranger : public LayoutArranger
{
    VORTAN_CLASS(SelfLayoutArranger, LayoutArranger)
};

// An arranger of its children.
class LayoutContainer : public LayoutArranger
{
    VORTAN_CLASS(LayoutContainer, LayoutArranger)
};

class LayoutOptOut : public System::Object
{
    VORTAN_CLASS(LayoutOptOut, System::Object)

public:
    static bool ExcludeFromLayoutOf(Component* component);
};

// The layout work of one root, queued in the rebuild queue; pooled.
class LayoutRebuildJob : public System::Object
{
    VORTAN_CLASS(LayoutRebuildJob, System::Object)

public:
    using Pass = void (*)(Component*);

    static void MarkForRebuild(RectTransform* rect);
    static void MarkRootForRebuild(RectTransform* root);
    static void RebuildNow(RectTransform* root);

    void RunRebuildPhase(RebuildPhase phase);
    Transform* GetOwnerTransform() { return target; }
    void OnLayoutPhasesDone();
    void OnGraphicPhasesDone() {}
    bool IsDestroyedElement() { return !TavixEngine::Object::IsAlive(target); }
    int32_t GetHashCode() { return targetHash; }
    bool Equals(System::Object* other);
    System::String* ToString();

    RectTransform* target = nullptr;
    int32_t targetHash = 0;

    static UiObjectPool<LayoutRebuildJob*>* JobPool();
    // Removes the behaviours that are not active and enabled; other components stay.
    static void DropDisabledBehaviours(ComponentList* components);

    static inline UiObjectPool<LayoutRebuildJob*>* s_Pool = nullptr;
    // The queued job of each root: the queue compares by identity, so equal jobs are absorbed here.
    static inline System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>* s_Queued = nullptr;

private:
    void SetUp(RectTransform* root);
    void RunPasses();
    static bool HasEnabledContainer(RectTransform* parent, ComponentList* scratch);
    static bool HasEnabledArranger(RectTransform* rect, ComponentList* scratch);
    static void WalkComputeInputs(RectTransform* rect, Pass action);
    static void WalkArrange(RectTransform* rect, Pass action);
    static System::Collections::Generic::Dictionary<RectTransform*, LayoutRebuildJob*>* QueuedJobs();
};

// Sizes of a rect, merged over its size sources by priority.
class LayoutQuery : public System::Object
{
    VORTAN_CLASS(LayoutQuery, System::Object)

public:
    using Selector = float (*)(Component*);

    static float GetMinimumSize(RectTransform* rect, int32_t axis);
    static float GetDesiredSize(RectTransform* rect, int32_t axis);
    static float GetGrowSize(RectTransform* rect, int32_t axis);
    static float GetMinimumWidth(RectTransform* rect);
    static float GetMinimumHeight(RectTransform* rect);
    static float GetDesiredWidth(RectTransform* rect);
    static float GetDesiredHeight(RectTransform* rect);
    static float GetGrowWidth(RectTransform* rect);
    static float GetGrowHeight(RectTransform* rect);
    static float QueryLayoutValue(RectTransform* rect, Selector selector, float defaultValue);
    static float QueryLayoutValue(RectTransform* rect, Selector selector, float defaultValue, Component*& source);
    // The minimum, the desired (never below the minimum) and the grow size on the axis, as the queries
    // in that order answer them (the minimum asked twice), over one collection of the live rect's sources.
    static ChildSizes MeasureSizes(RectTransform* rect, int32_t axis);
};
} // namespace TavixEngine::UI
