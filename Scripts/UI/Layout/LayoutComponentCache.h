#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"

#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// The layout interfaces of each game object's components, collected once and kept while no component
// list changes: the engine counts every change (a component added, removed or moved, a game object
// freed), and a changed count empties the cache. What a component answers through the interfaces is
// not kept, nor whether it is enabled: callers still ask each time.
class LayoutComponentCache
{
public:
    enum Role : uint8_t
    {
        kSizeSource = 1,
        kArranger = 2,
        kContainer = 4,
        kOptOut = 8,
    };
    // What else the class of a component is.
    enum Trait : uint16_t
    {
        kSelfArranger = 0x10,
        kBehaviour = 0x20,
        // Its sizes (minimum, desired, grow, priority) are the element's or the groups' own, reads of
        // their fields: asking them more or fewer times, or in another order, cannot be seen.
        kElementSizes = 0x40,
        kGroupSizes = 0x80,
        kQuietSizes = kElementSizes | kGroupSizes,
        // Its width and height inputs are the element's own, which compute nothing.
        kNoInputs = 0x100,
        // Its opt-out is the element's own field read.
        kElementOptOut = 0x200,
    };

    struct Entry
    {
        Component* component;
        uint16_t roles;
    };

    // One object's layout components in component order. A view stays valid while a Use lives: a
    // change of the lists meanwhile starts a new cache and keeps the old one until the outermost Use ends.
    class View
    {
    public:
        View() = default;
        View(const Entry* first, const Entry* last) : m_First(first), m_Last(last) {}
        const Entry* begin() const { return m_First; }
        const Entry* end() const { return m_Last; }
        bool Has(Role role) const;
        // Whether a size source's input passes may compute something (they are not the element's own).
        bool HasSourceWithInputs() const;

    private:
        const Entry* m_First = nullptr;
        const Entry* m_Last = nullptr;
    };

    // Marks a stretch of work that holds views; nests.
    class Use
    {
    public:
        Use() { ++s_UseDepth; }
        ~Use()
        {
            if (--s_UseDepth == 0)
                ReleaseRetired();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
    };

    // The components in a role, the behaviours among them that are not active and enabled left out,
    // as they were when it was made. Kept on the stack, which the collector scans; a long list spills
    // into collector-scanned memory.
    class Enabled
    {
    public:
        Enabled(View view, Role role);
        Enabled(const Enabled&) = delete;
        Enabled& operator=(const Enabled&) = delete;
        int32_t Count() const { return m_Count; }
        const Entry& At(int32_t index) const { return index < kInline ? m_Inline[index] : m_Spill[static_cast<std::size_t>(index - kInline)]; }

    private:
        static constexpr int32_t kInline = 4;
        Entry m_Inline[kInline];
        std::vector<Entry, VortanTracedAllocator<Entry>> m_Spill;
        int32_t m_Count = 0;
    };

    // Both need a Use around the view's whole use.
    static View Of(GameObject* gameObject);
    static View Of(RectTransform* rect);
    // The object's components in a role, in component order: CollectImplementers' answer.
    static void Collect(GameObject* gameObject, Role role, ComponentList* into);
    // VortanAs<Behaviour>(component), answered once per class.
    static Behaviour* AsBehaviour(Component* component);
    static bool IsEnabledEntry(const Entry& entry)
    {
        return (entry.roles & kBehaviour) == 0 || static_cast<Behaviour*>(entry.component)->get_isActiveAndEnabled();
    }

private:
    // How many Uses are alive (layout runs on the main thread); the last one to end frees the caches
    // replaced meanwhile.
    static inline int32_t s_UseDepth = 0;
    static void ReleaseRetired();
};

inline LayoutComponentCache::Enabled::Enabled(View view, Role role)
{
    for (const Entry& entry : view)
    {
        if ((entry.roles & role) == 0 || !IsEnabledEntry(entry))
            continue;
        if (m_Count < kInline)
            m_Inline[m_Count] = entry;
        else
            m_Spill.push_back(entry);
        ++m_Count;
    }
}

inline bool LayoutComponentCache::View::Has(Role role) const
{
    for (const Entry& entry : *this)
    {
        if ((entry.roles & role) != 0)
            return true;
    }
    return false;
}

inline bool LayoutComponentCache::View::HasSourceWithInputs() const
{
    for (const Entry& entry : *this)
    {
        constexpr uint16_t kSourceWithInputs = uint16_t(kSizeSource) | uint16_t(kNoInputs);
        if ((entry.roles & kSourceWithInputs) == kSizeSource)
            return true;
    }
    return false;
}

// LayoutQuery::MeasureSizes of a live rect, over its components as LayoutComponentCache::Of gave them
// (under a Use).
ChildSizes MeasureLayoutSizes(LayoutComponentCache::View sources, int32_t axis);

template <class I>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf = LayoutComponentCache::kSizeSource;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutArranger> = LayoutComponentCache::kArranger;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutContainer> = LayoutComponentCache::kContainer;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutOptOut> = LayoutComponentCache::kOptOut;

// CollectImplementers for the layout interfaces, from the cache.
template <class I>
void CollectLayoutImplementers(GameObject* gameObject, ComponentList* into)
{
    static_assert(std::is_same_v<I, LayoutSizeSource> || std::is_same_v<I, LayoutArranger> ||
                  std::is_same_v<I, LayoutContainer> || std::is_same_v<I, LayoutOptOut>);
    LayoutComponentCache::Collect(gameObject, kLayoutRoleOf<I>, into);
}
} // namespace TavixEngine::UI
