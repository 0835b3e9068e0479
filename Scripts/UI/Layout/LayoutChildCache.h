#pragma once

#include <cstdint>

#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/TransformChildEdits.h"
#include "Scripts/UI/Layout/LayoutComponentCache.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// The children of the rects layout runs walk, read once while no child list changes: the width and
// height passes and the groups' gathering walk the same lists, which only a change of a child list can
// alter, in this run or the next. A handler the passes call may change one; then every list is read
// afresh, as GetChild answers it at that moment. Each child's layout components are kept beside it
// while no component list changes either, and its own child count and game object while the lists
// hold (a destroyed child leaves its parent's list).
class LayoutChildCache
{
public:
    // Marks a layout run; nests. Lists are read only inside one; those a change replaced during it are
    // let go when the outermost run ends. Views of components need a LayoutComponentCache::Use around.
    class Run
    {
    public:
        Run() { ++s_RunDepth; }
        ~Run()
        {
            if (--s_RunDepth == 0)
                Forget();
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
    };

    struct Item
    {
        static constexpr uint64_t kNoView = ~uint64_t(0);
        static constexpr int32_t kUnread = -1;

        RectTransform* child; // null for a child that is no rect transform
        LayoutComponentCache::View view;
        uint64_t viewEdits = kNoView; // the component-list count the view was taken at
        int32_t childCount = kUnread; // the child's own children, read on the first ask
        GameObject* gameObject = nullptr; // the child's, read on the first ask (a component keeps its own)
        // In the rect's own entry: the walks that found every child a leaf, at this component-list count.
        uint64_t leafEdits = kNoView;
        uint8_t leafPasses = 0;
    };

    // The walks whose leaves are noted.
    enum LeafPass : uint8_t
    {
        kComputeLeaves = 1,
        kArrangeLeaves = 2,
    };

    // A rect's children as GetChild gives them, each as a rect transform (null for one that is none).
    class Children
    {
    public:
        // Read again from the rect after a change, as a loop that asks for the count on each step would.
        int32_t Count() const { return Holds() ? m_Count : m_Rect->get_childCount(); }
        RectTransform* At(int32_t index) const
        {
            if (Holds())
                return m_Items[index].child;
            return AsRectTransform(m_Rect->GetChild(index));
        }
        // LayoutComponentCache::Of of the child At gave for the index, which must be alive.
        LayoutComponentCache::View ViewAt(int32_t index, RectTransform* child) const
        {
            if (!Holds())
                return LayoutComponentCache::Of(child);
            Item& item = m_Items[index];
            if (item.viewEdits != ComponentListEdits())
            {
                item.view = LayoutComponentCache::Of(child);
                item.viewEdits = ComponentListEdits();
            }
            return item.view;
        }
        // The child's own child count, as get_childCount answers it; the child At gave must be alive.
        int32_t ChildCountAt(int32_t index, RectTransform* child) const
        {
            if (!Holds())
                return child->get_childCount();
            Item& item = m_Items[index];
            if (item.childCount == Item::kUnread)
                item.childCount = child->get_childCount();
            return item.childCount;
        }
        // The game object of the child At gave, which must be alive.
        GameObject* GameObjectAt(int32_t index, RectTransform* child) const
        {
            if (!Holds())
                return child->get_gameObject();
            Item& item = m_Items[index];
            if (item.gameObject == nullptr)
                item.gameObject = child->get_gameObject();
            return item.gameObject;
        }
        // Whether the walk found every child a leaf (dead, or one it steps over) while neither the child
        // lists nor the component lists have changed since: what it asks of a child depends on nothing else.
        bool AllLeavesFor(LeafPass pass) const
        {
            if (!Holds())
                return false;
            const Item& own = m_Items[-1];
            return own.leafEdits == ComponentListEdits() && (own.leafPasses & pass) != 0;
        }
        // Notes that the walk found every child a leaf, the component lists as they were at its start.
        void NoteAllLeaves(LeafPass pass, uint64_t componentEdits) const
        {
            if (!Holds() || componentEdits != ComponentListEdits())
                return;
            Item& own = m_Items[-1];
            if (own.leafEdits != componentEdits)
            {
                own.leafEdits = componentEdits;
                own.leafPasses = 0;
            }
            own.leafPasses |= pass;
        }
        // LayoutComponentCache::Of of a live child, found among the children from the cursor on; a
        // group's children that take part come in child order, so one cursor finds each in a step or
        // two. A child not found there is looked up by its object, and the cursor stops looking.
        LayoutComponentCache::View ViewFrom(int32_t& cursor, RectTransform* child) const
        {
            if (Holds() && cursor >= 0)
            {
                for (int32_t index = cursor; index < m_Count; ++index)
                {
                    if (m_Items[index].child == child)
                    {
                        cursor = index + 1;
                        return ViewAt(index, child);
                    }
                }
                cursor = -1;
            }
            return LayoutComponentCache::Of(child);
        }

    private:
        friend class LayoutChildCache;
        Children(RectTransform* rect, int32_t count, Item* items, uint64_t edits)
            : m_Rect(rect), m_Count(count), m_Items(items), m_Edits(edits)
        {
        }
        bool Holds() const { return m_Items != nullptr && m_Edits == TransformChildEdits(); }

        RectTransform* m_Rect;
        int32_t m_Count;
        Item* m_Items; // null: asked of the rect each time
        uint64_t m_Edits;
    };

    // The rect must be alive. Outside a run the children are asked of the rect each time.
    static Children Of(RectTransform* rect);
    // Of inside a run for a live rect; else a list that holds nothing and asks nothing of the rect,
    // only for ViewFrom (which then looks each child up by its object).
    static Children KeptOf(RectTransform* rect);

private:
    static inline int32_t s_RunDepth = 0;
    static void Forget();
};
} // namespace TavixEngine::UI
