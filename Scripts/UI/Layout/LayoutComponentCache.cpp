#include "Scripts/UI/Layout/LayoutComponentCache.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
template <class T>
using TracedVector = std::vector<T, VortanTracedAllocator<T>>;
using Entry = LayoutComponentCache::Entry;

// The entries of one game object, keyed by the object and by its rect transform (the walks hold
// rects). Held in memory the collector scans, so neither they nor the keys can be collected (and
// their addresses reused) while cached.
using EntriesByObject = std::unordered_map<System::Object*, TracedVector<Entry>, std::hash<System::Object*>,
                                           std::equal_to<System::Object*>,
                                           VortanTracedAllocator<std::pair<System::Object* const, TracedVector<Entry>>>>;

struct Cache
{
    int32_t depth = 0;
    uint64_t edits = 0;
    EntriesByObject byObject;
    // Caches a change of the lists replaced while views into them may still be held.
    TracedVector<EntriesByObject> retired;
};

// Used only once the runtime runs, long after static initialisation.
Cache g_Cache;

Cache& TheCache()
{
    return g_Cache;
}

// The sizes whose implementations decide whether a class answers quietly.
VortanMethod* const* SizeSlots()
{
    static VortanMethod* const s_Slots[] = {
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_minimumWidth", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_desiredWidth", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_growWidth", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_minimumHeight", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_desiredHeight", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_growHeight", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("get_sizePriority", 0),
        nullptr,
    };
    return s_Slots;
}

// Which of the element's and the groups' own sizes the class answers with; none when it overrides one.
uint8_t QuietSizesOf(Component* component)
{
    const VortanClass* owner = nullptr;
    for (VortanMethod* const* slot = SizeSlots(); *slot != nullptr; ++slot)
    {
        VortanMethod* implementation = VortanApiObjectGetVirtualMethod(component, *slot);
        if (implementation == nullptr || (owner != nullptr && implementation->klass != owner))
            return 0;
        owner = implementation->klass;
    }
    if (owner == LayoutElement::StaticClass())
        return LayoutComponentCache::kElementSizes;
    if (owner == LayoutGroupBase::StaticClass())
        return LayoutComponentCache::kGroupSizes;
    return 0;
}

uint8_t ClassRoles(Component* component)
{
    uint8_t roles = 0;
    if (VortanAs<LayoutSizeSource>(component) != nullptr)
        roles |= LayoutComponentCache::kSizeSource;
    if (VortanAs<LayoutArranger>(component) != nullptr)
        roles |= LayoutComponentCache::kArranger;
    if (VortanAs<LayoutContainer>(component) != nullptr)
        roles |= LayoutComponentCache::kContainer;
    if (VortanAs<LayoutOptOut>(component) != nullptr)
        roles |= LayoutComponentCache::kOptOut;
    if (VortanAs<SelfLayoutArranger>(component) != nullptr)
        roles |= LayoutComponentCache::kSelfArranger;
    if (VortanAs<Behaviour>(component) != nullptr)
        roles |= LayoutComponentCache::kBehaviour;
    if ((roles & LayoutComponentCache::kSizeSource) != 0)
        roles |= QuietSizesOf(component);
    return roles;
}

// What a class is never changes: answered once per class (metadata, not managed memory; the UI runs
// on the main thread).
uint8_t RolesOfClass(Component* component)
{
    static std::unordered_map<const VortanClass*, uint8_t> s_Roles;
    const VortanClass* klass = component->m_VortanClass;
    const auto found = s_Roles.find(klass);
    if (found != s_Roles.end())
        return found->second;
    return s_Roles.emplace(klass, ClassRoles(component)).first->second;
}

constexpr uint8_t kAnyRole = LayoutComponentCache::kSizeSource | LayoutComponentCache::kArranger |
                             LayoutComponentCache::kContainer | LayoutComponentCache::kOptOut;

void CheckEdits(Cache& cache)
{
    const uint64_t edits = ComponentListEdits();
    if (edits == cache.edits)
        return;
    cache.edits = edits;
    if (cache.depth > 0)
        cache.retired.push_back(std::move(cache.byObject));
    cache.byObject = EntriesByObject();
}

LayoutComponentCache::View ViewOf(const TracedVector<Entry>& entries)
{
    return {entries.data(), entries.data() + entries.size()};
}

LayoutComponentCache::View EntriesOf(System::Object* key, GameObject* gameObject)
{
    Cache& cache = TheCache();
    CheckEdits(cache);
    const auto found = cache.byObject.find(key);
    if (found != cache.byObject.end())
        return ViewOf(found->second);
    if (gameObject == nullptr)
        gameObject = VortanNotNull(static_cast<RectTransform*>(key)->get_gameObject());
    // Collected before the entry is made: a search that raises leaves nothing behind.
    ComponentList* scratch = UiListPool<Component*>::Get();
    gameObject->GetComponentsIntoList<Component>(scratch);
    TracedVector<Entry> entries;
    for (Component* component : *scratch)
    {
        const uint8_t roles = component != nullptr ? RolesOfClass(component) : 0;
        if ((roles & kAnyRole) != 0)
            entries.push_back({component, roles});
    }
    UiListPool<Component*>::Release(scratch);
    return ViewOf(cache.byObject.emplace(key, std::move(entries)).first->second);
}
} // namespace

LayoutComponentCache::Use::Use()
{
    ++TheCache().depth;
}

LayoutComponentCache::Use::~Use()
{
    Cache& cache = TheCache();
    if (--cache.depth == 0)
        cache.retired.clear();
}

LayoutComponentCache::View LayoutComponentCache::Of(GameObject* gameObject)
{
    return EntriesOf(VortanNotNull(gameObject), gameObject);
}

LayoutComponentCache::View LayoutComponentCache::Of(RectTransform* rect)
{
    return EntriesOf(VortanNotNull(rect), nullptr);
}

Behaviour* LayoutComponentCache::AsBehaviour(Component* component)
{
    return component != nullptr && (RolesOfClass(component) & kBehaviour) != 0 ? static_cast<Behaviour*>(component)
                                                                                : nullptr;
}

void LayoutComponentCache::Collect(GameObject* gameObject, Role role, ComponentList* into)
{
    VortanNotNull(gameObject);
    into->Clear();
    const Use use;
    for (const Entry& entry : Of(gameObject))
    {
        if ((entry.roles & role) != 0)
            into->Add(entry.component);
    }
}
