#include "Scripts/UI/Layout/LayoutComponentCache.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/ComponentListEdits.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
// The components of one game object that play a layout role, with their roles. Held in memory the
// collector scans, so neither they nor the key can be collected (and their addresses reused) meanwhile.
struct Roles
{
    std::vector<std::pair<Component*, uint8_t>, VortanTracedAllocator<std::pair<Component*, uint8_t>>> components;
};
using RolesByObject = std::unordered_map<GameObject*, Roles, std::hash<GameObject*>, std::equal_to<GameObject*>,
                                         VortanTracedAllocator<std::pair<GameObject* const, Roles>>>;

struct Cache
{
    int32_t depth = 0;
    uint64_t edits = 0;
    RolesByObject byObject;
};

Cache& TheCache()
{
    static Cache s_Cache;
    return s_Cache;
}

// What a class is never changes: the casts are answered once per class (metadata, not managed memory;
// the UI runs on the main thread).
constexpr uint8_t kBehaviourClass = 0x80;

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
    if (VortanAs<Behaviour>(component) != nullptr)
        roles |= kBehaviourClass;
    return roles;
}

uint8_t RolesOfClass(Component* component)
{
    static std::unordered_map<const VortanClass*, uint8_t> s_Roles;
    const VortanClass* klass = component->m_VortanClass;
    const auto found = s_Roles.find(klass);
    if (found != s_Roles.end())
        return found->second;
    return s_Roles.emplace(klass, ClassRoles(component)).first->second;
}

uint8_t RolesOf(Component* component)
{
    return component != nullptr ? RolesOfClass(component) & static_cast<uint8_t>(~kBehaviourClass) : 0;
}

const Roles& RolesOfObject(Cache& cache, GameObject* gameObject, ComponentList* scratch)
{
    const uint64_t edits = ComponentListEdits();
    if (edits != cache.edits)
    {
        cache.byObject.clear();
        cache.edits = edits;
    }
    const auto found = cache.byObject.find(gameObject);
    if (found != cache.byObject.end())
        return found->second;
    // Collected before the entry is made: a search that raises leaves nothing behind.
    gameObject->GetComponentsIntoList<Component>(scratch);
    Roles roles;
    for (Component* component : *scratch)
    {
        if (const uint8_t playing = RolesOf(component))
            roles.components.emplace_back(component, playing);
    }
    return cache.byObject.emplace(gameObject, std::move(roles)).first->second;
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
        cache.byObject.clear();
}

Behaviour* LayoutComponentCache::AsBehaviour(Component* component)
{
    return component != nullptr && (RolesOfClass(component) & kBehaviourClass) != 0 ? static_cast<Behaviour*>(component)
                                                                                     : nullptr;
}

bool LayoutComponentCache::InUse()
{
    return TheCache().depth > 0;
}

void LayoutComponentCache::Collect(GameObject* gameObject, Role role, ComponentList* into)
{
    VortanNotNull(gameObject);
    into->Clear();
    const Roles& roles = RolesOfObject(TheCache(), gameObject, into);
    into->Clear();
    for (const auto& [component, playing] : roles.components)
    {
        if ((playing & role) != 0)
            into->Add(component);
    }
}
