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
    const TracedVector<Entry>* Find(System::Object* key) const
    {
        if (m_Slots.empty())
            return nullptr;
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t i = SlotOf(key, mask);; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.key == key)
                return &m_Lists[slot.list];
            if (slot.key == nullptr)
                return nullptr;
        }
    }

    // The entries' storage never moves while the table lives: views keep pointing at it.
    const TracedVector<Entry>& Add(System::Object* key, TracedVector<Entry>&& entries)
    {
        if ((m_Lists.size() + 1) * 2 > m_Slots.size())
            Grow();
        m_Lists.push_back(std::move(entries));
        Place(key, static_cast<uint32_t>(m_Lists.size() - 1));
        return m_Lists.back();
    }

private:
    struct Slot
    {
        System::Object* key = nullptr;
        uint32_t list = 0;
    };
    static constexpr std::size_t kFirstSlots = 64;

    static std::size_t SlotOf(System::Object* key, std::size_t mask)
    {
        // Objects are 16-byte aligned; the multiply spreads neighbours over the table.
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(bits >> 32) & mask;
    }

    void Place(System::Object* key, uint32_t list)
    {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t i = SlotOf(key, mask);
        while (m_Slots[i].key != nullptr)
            i = (i + 1) & mask;
        m_Slots[i] = {key, list};
    }

    void Grow()
    {
        TracedVector<Slot> old = std::move(m_Slots);
        m_Slots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
        for (const Slot& slot : old)
        {
            if (slot.key != nullptr)
                Place(slot.key, slot.list);
        }
    }

    TracedVector<Slot> m_Slots;
    TracedVector<TracedVector<Entry>> m_Lists;
};

struct Cache
{
    int32_t depth = 0;
    uint64_t edits = 0;
    EntriesByObject byObject;
    // Caches a change of the lists replaced while views into them may still be held.
    TracedVector<EntriesByObject> retired;
};

// Kept filled from one layout run to the next, so it is never destroyed: at exit its entries' memory
// belongs to a collector that is already gone.
Cache& TheCache()
{
    static Cache* const s_Cache = new Cache;
    return *s_Cache;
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
[[gnu::noinline]] void StartAfresh(Cache& cache, uint64_t edits)
{
    cache.edits = edits;
    if (cache.depth > 0)
        cache.retired.push_back(std::move(cache.byObject));
    cache.byObject = EntriesByObject();
}

void CheckEdits(Cache& cache)
{
    const uint64_t edits = ComponentListEdits();
    if (edits != cache.edits)
        StartAfresh(cache, edits);
}

LayoutComponentCache::View ViewOf(const TracedVector<Entry>& entries)
{
    return {entries.data(), entries.data() + entries.size()};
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
    return ViewOf(cache.byObject.Add(key, std::move(entries)));
}

LayoutComponentCache::View EntriesOf(System::Object* key, GameObject* gameObject)
{
    Cache& cache = TheCache();
    CheckEdits(cache);
    if (const TracedVector<Entry>* found = cache.byObject.Find(key))
        return ViewOf(*found);
    return CollectEntries(cache, key, gameObject);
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
