#pragma once

#include <cstdint>

#include "Runtime/Objects/TransformChildEdits.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// The children of the rects a layout run walks, read once a run: the width and height passes and the
// groups' gathering walk the same lists, which only a change of a child list can alter. A handler the
// passes call may change one; then every list is read afresh, as GetChild answers it at that moment.
class LayoutChildCache
{
public:
    // Marks a layout run; nests. Lists read inside are kept until the outermost run ends.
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

    // A rect's children as GetChild gives them, each as a rect transform (null for one that is none).
    class Children
    {
    public:
        // Read again from the rect after a change, as a loop that asks for the count on each step would.
        int32_t Count() const { return Holds() ? m_Count : m_Rect->get_childCount(); }
        RectTransform* At(int32_t index) const
        {
            if (Holds())
                return m_Items[index];
            return AsRectTransform(m_Rect->GetChild(index));
        }

    private:
        friend class LayoutChildCache;
        bool Holds() const { return m_Items != nullptr && m_Edits == TransformChildEdits(); }
        Children(RectTransform* rect, int32_t count, RectTransform* const* items, uint64_t edits)
            : m_Rect(rect), m_Count(count), m_Items(items), m_Edits(edits)
        {
        }

        RectTransform* m_Rect;
        int32_t m_Count;
        RectTransform* const* m_Items; // null: asked of the rect each time
        uint64_t m_Edits;
    };

    // The rect must be alive. Outside a run the children are asked of the rect each time.
    static Children Of(RectTransform* rect);

private:
    static inline int32_t s_RunDepth = 0;
    static void Forget();
};
} // namespace TavixEngine::UI
