#include "Scripts/UI/Layout/LayoutComponentCache.h"

#include <cstdint>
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

// The entries of each game object, keyed by the object and by its rect transform (the walks hold
// rects), in an open-addressed table probed in a line: the passes look objects up several times each.
// Held in memory the collector scans, so neither the entries nor the keys can be collected (and their
// addresses reused) while cached.
class EntriesByObject
{
public:
    // The object's entries as a view; false when the object has none cached.
    bool Find(System::Object* key, LayoutComponentCache::View& view) const
    {
        if (m_Slots.empty())
            return false;
        const std::size_t mask = m_Mask;
        for (std::size_t i = SlotOf(key, mask);; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.key == key)
            {
                view = LayoutComponentCache::View(slot.first, slot.last);
                return true;
            }
            if (slot.key == nullptr)
                return false;
        }
    }

    // The entries' storage never moves while the table lives: views (and the slots) keep pointing at it.
    LayoutComponentCache::View Add(System::Object* key, TracedVector<Entry>&& entries)
    {
        if ((m_Lists.size() + 1) * 2 > m_Slots.size())
            Grow();
        m_Lists.push_back(std::move(entries));
        const TracedVector<Entry>& stored = m_Lists.back();
        const LayoutComponentCache::View view(stored.data(), stored.data() + stored.size());
        Place(Slot{key, view.begin(), view.end()});
        return view;
    }

private:
    // The view sits in the slot, so a hit reads one line of the table.
    struct Slot
    {
        System::Object* key = nullptr;
        const Entry* first = nullptr;
        const Entry* last = nullptr;
    };
    static constexpr std::size_t kFirstSlots = 64;

    static std::size_t SlotOf(System::Object* key, std::size_t mask)
    {
        // Objects are 16-byte aligned; the multiply spreads neighbours over the table.
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(bits >> 32) & mask;
    }

    void Place(const Slot& placed)
    {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t i = SlotOf(placed.key, mask);
        while (m_Slots[i].key != nullptr)
            i = (i + 1) & mask;
        m_Slots[i] = placed;
    }

    void Grow()
    {
        TracedVector<Slot> old = std::move(m_Slots);
        m_Slots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
        m_Mask = m_Slots.size() - 1;
        for (const Slot& slot : old)
        {
            if (slot.key != nullptr)
                Place(slot);
        }
    }

    TracedVector<Slot> m_Slots;
    // The slot count less one (a power of two): kept, so a look-up does not divide the table's size.
    std::size_t m_Mask = 0;
    TracedVector<TracedVector<Entry>> m_Lists;
};

struct Cache
{
    uint64_t edits = 0;
    EntriesByObject byObject;
    // Caches a change of the lists replaced while views into them may still be held.
    TracedVector<EntriesByObject> retired;
};

// Kept filled from one layout run to the next, so it is never destroyed: at exit its entries' memory
// belongs to a collector that is already gone. Made on first use; the UI runs on the main thread, and
// every look-up starts here, so it is a plain pointer test rather than a guarded static.
Cache* g_Cache = nullptr;

[[gnu::noinline]] Cache& MakeCache()
{
    g_Cache = new Cache;
    return *g_Cache;
}

inline Cache& TheCache()
{
    return g_Cache != nullptr ? *g_Cache : MakeCache();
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
uint16_t QuietSizesOf(Component* component)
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

// Whether the class's input passes are the element's own.
uint16_t NoInputsOf(Component* component)
{
    static VortanMethod* const s_Inputs[] = {
        EventSystems::DeclaredSlot<LayoutSizeSource>("ComputeWidthInputs", 0),
        EventSystems::DeclaredSlot<LayoutSizeSource>("ComputeHeightInputs", 0),
    };
    for (VortanMethod* slot : s_Inputs)
    {
        VortanMethod* implementation = VortanApiObjectGetVirtualMethod(component, slot);
        if (implementation == nullptr || implementation->klass != LayoutElement::StaticClass())
            return 0;
    }
    return LayoutComponentCache::kNoInputs;
}

// Whether the class's opt-out is the element's own.
uint16_t ElementOptOutOf(Component* component)
{
    static VortanMethod* const s_OptOut = EventSystems::DeclaredSlot<LayoutOptOut>("get_excludeFromLayout", 0);
    VortanMethod* implementation = VortanApiObjectGetVirtualMethod(component, s_OptOut);
    return implementation != nullptr && implementation->klass == LayoutElement::StaticClass() ? LayoutComponentCache::kElementOptOut
                                                                                              : 0;
}

uint16_t ClassRoles(Component* component)
{
    uint16_t roles = 0;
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
        roles |= QuietSizesOf(component) | NoInputsOf(component);
    if ((roles & LayoutComponentCache::kOptOut) != 0)
        roles |= ElementOptOutOf(component);
    return roles;
}

// What a class is never changes: answered once per class (metadata, not managed memory; the UI runs
// on the main thread).
uint16_t RolesOfClass(Component* component)
{
    static std::unordered_map<const VortanClass*, uint16_t> s_Roles;
    const VortanClass* klass = component->m_VortanClass;
    const auto found = s_Roles.find(klass);
    if (found != s_Roles.end())
        return found->second;
    return s_Roles.emplace(klass, ClassRoles(component)).first->second;
}

constexpr uint16_t kAnyRole = LayoutComponentCache::kSizeSource | LayoutComponentCache::kArranger |
                             LayoutComponentCache::kContainer | LayoutComponentCache::kOptOut;

// A change of the lists starts a new cache.
[[gnu::noinline]] void StartAfresh(Cache& cache, uint64_t edits, bool viewsHeld)
{
    cache.edits = edits;
    if (viewsHeld)
        cache.retired.push_back(std::move(cache.byObject));
    cache.byObject = EntriesByObject();
}

void CheckEdits(Cache& cache, bool viewsHeld)
{
    const uint64_t edits = ComponentListEdits();
    if (edits != cache.edits)
        StartAfresh(cache, edits, viewsHeld);
}

// The first look-up of an object collects its components; kept apart from the look-up that finds them.
[[gnu::noinline]] LayoutComponentCache::View CollectEntries(Cache& cache, System::Object* key, GameObject* gameObject)
{
    if (gameObject == nullptr)
        gameObject = VortanNotNull(static_cast<RectTransform*>(key)->get_gameObject());
    // Collected before the entry is made: a search that raises leaves nothing behind.
    ComponentList* scratch = UiListPool<Component*>::Get();
    gameObject->GetComponentsIntoList<Component>(scratch);
    TracedVector<Entry> entries;
    for (Component* component : *scratch)
    {
        const uint16_t roles = component != nullptr ? RolesOfClass(component) : 0;
        if ((roles & kAnyRole) != 0)
            entries.push_back({component, roles});
    }
    UiListPool<Component*>::Release(scratch);
    return cache.byObject.Add(key, std::move(entries));
}

// A look-up after a change of the lists, or of an object not cached yet.
[[gnu::noinline]] LayoutComponentCache::View EntriesAfresh(System::Object* key, GameObject* gameObject, bool viewsHeld)
{
    Cache& cache = TheCache();
    CheckEdits(cache, viewsHeld);
    LayoutComponentCache::View found;
    if (cache.byObject.Find(key, found))
        return found;
    return CollectEntries(cache, key, gameObject);
}

inline LayoutComponentCache::View EntriesOf(System::Object* key, GameObject* gameObject, bool viewsHeld)
{
    const Cache& cache = TheCache();
    LayoutComponentCache::View found;
    if (ComponentListEdits() == cache.edits && cache.byObject.Find(key, found))
        return found;
    return EntriesAfresh(key, gameObject, viewsHeld);
}
} // namespace

void LayoutComponentCache::ReleaseRetired()
{
    if (g_Cache != nullptr && !g_Cache->retired.empty())
        g_Cache->retired.clear();
}

LayoutComponentCache::View LayoutComponentCache::Of(GameObject* gameObject)
{
    return EntriesOf(VortanNotNull(gameObject), gameObject, s_UseDepth > 0);
}

LayoutComponentCache::View LayoutComponentCache::Of(RectTransform* rect)
{
    return EntriesOf(VortanNotNull(rect), nullptr, s_UseDepth > 0);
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
