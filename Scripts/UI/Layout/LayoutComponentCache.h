#pragma once

#include <cstdint>
#include <type_traits>

#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace TavixEngine::UI
{
// The layout interfaces of each game object's components, collected once while a rebuild runs: its
// passes ask every rect for its components several times, and between two asks only a script callback
// runs, which changes what they answer only by changing a component list (a component added, removed
// or moved), and that any such change empties the cache. Enabled states are not kept: callers still
// read them each time.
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

    // A rebuild's passes, nested ones included; the cache lives from the outermost start to its end.
    class Use
    {
    public:
        Use();
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
    };

    // The object's components in a role, in component order: CollectImplementers' answer.
    static void Collect(GameObject* gameObject, Role role, ComponentList* into);
    static bool InUse();
    // VortanAs<Behaviour>(component), answered once per class.
    static Behaviour* AsBehaviour(Component* component);
};

template <class I>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf = LayoutComponentCache::kSizeSource;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutArranger> = LayoutComponentCache::kArranger;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutContainer> = LayoutComponentCache::kContainer;
template <>
inline constexpr LayoutComponentCache::Role kLayoutRoleOf<LayoutOptOut> = LayoutComponentCache::kOptOut;

// CollectImplementers for the layout interfaces, from the cache while a rebuild runs.
template <class I>
void CollectLayoutImplementers(GameObject* gameObject, ComponentList* into)
{
    static_assert(std::is_same_v<I, LayoutSizeSource> || std::is_same_v<I, LayoutArranger> ||
                  std::is_same_v<I, LayoutContainer> || std::is_same_v<I, LayoutOptOut>);
    if (LayoutComponentCache::InUse())
        LayoutComponentCache::Collect(gameObject, kLayoutRoleOf<I>, into);
    else
        CollectImplementers<I>(gameObject, into);
}
} // namespace TavixEngine::UI
