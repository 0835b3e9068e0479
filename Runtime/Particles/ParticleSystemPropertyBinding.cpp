#include "Runtime/Particles/ParticleSystemPropertyBinding.h"

#include <algorithm>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace
{
ParticleSystemPropertyBinding* g_PropertyBinding = nullptr;

// Keys compare as signed 32-bit values.
bool KeyLess(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a) < static_cast<int32_t>(b);
}

ParticleSystem* TargetOf(const BoundProperty& bound)
{
    return DynamicObjectCast<ParticleSystem>(bound.targetObject);
}
} // namespace

void IParticleSystemModulePropertyBindings::Append(ParticlePropertyMap& map, const char* name, int32_t valueType, int32_t index) const
{
    ParticlePropertyEntry entry;
    entry.key = PropertyNameHash(name);
    entry.bindings = this;
    entry.valueType = valueType;
    entry.index = index;
    map.push_back(entry);
}

void InitialModulePropertyBindings::RegisterNames(ParticlePropertyMap& map) const
{
    Append(map, "looping", kTypeBool, kLooping);
    Append(map, "simulationSpeed", kTypeFloat, kSimulationSpeed);
    Append(map, "startDelay", kTypeFloat, kStartDelay);
}

float InitialModulePropertyBindings::GetFloat(ParticleSystem& system, int index) const
{
    switch (index)
    {
    case kLooping:
        return system.GetLooping() ? 1.0f : 0.0f;
    case kSimulationSpeed:
        return system.GetSimulationSpeed();
    case kStartDelay:
        return system.GetStartDelay();
    default:
        return 0.0f;
    }
}

void InitialModulePropertyBindings::SetFloat(ParticleSystem& system, int index, float value) const
{
    switch (index)
    {
    case kLooping:
        system.SetLooping(value != 0.0f);
        break;
    case kSimulationSpeed:
        system.SetSimulationSpeed(value);
        break;
    case kStartDelay:
        system.SetStartDelay(value);
        break;
    default:
        break;
    }
}

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Map(MemoryLabel::Particles)
{
    m_Initial.RegisterNames(m_Map);
    std::sort(m_Map.begin(), m_Map.end(), [](const ParticlePropertyEntry& a, const ParticlePropertyEntry& b) { return KeyLess(a.key, b.key); });
}

const ParticlePropertyEntry* ParticleSystemPropertyBinding::Find(uint32_t key) const
{
    const auto it =
        std::lower_bound(m_Map.begin(), m_Map.end(), key, [](const ParticlePropertyEntry& entry, uint32_t wanted) { return KeyLess(entry.key, wanted); });
    return it != m_Map.end() && it->key == key ? &*it : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    ParticleSystem* system = TargetOf(bound);
    if (system == nullptr || bound.index < 0 || static_cast<size_t>(bound.index) >= m_Map.size())
        return 0.0f;
    const ParticlePropertyEntry& entry = m_Map[static_cast<size_t>(bound.index)];
    return entry.bindings->GetFloat(*system, entry.index);
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    ParticleSystem* system = TargetOf(bound);
    if (system == nullptr || bound.index < 0 || static_cast<size_t>(bound.index) >= m_Map.size())
        return;
    // Animated values change what the update jobs read.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    const ParticlePropertyEntry& entry = m_Map[static_cast<size_t>(bound.index)];
    entry.bindings->SetFloat(*system, entry.index, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const char* attribute, bool /*pptrCurve*/, GenericBinding& outBinding) const
{
    outBinding.attribute = PropertyNameHash(attribute);
    const ParticlePropertyEntry* entry = Find(outBinding.attribute);
    return entry != nullptr && entry->valueType != -1;
}

int ParticleSystemPropertyBinding::GetBindingType(Object* /*target*/, const GenericBinding& binding, int32_t& outIndex) const
{
    if (binding.isPPtrCurve != 0)
        return -1;
    const ParticlePropertyEntry* entry = Find(binding.attribute);
    if (entry == nullptr)
        return -1;
    outIndex = static_cast<int32_t>(entry - m_Map.data());
    return entry->valueType;
}

void RegisterParticleSystemPropertyBinding()
{
    if (g_PropertyBinding == nullptr)
        g_PropertyBinding = TAVIX_NEW(ParticleSystemPropertyBinding, MemoryLabel::Particles);
    RegisterAnimationBinding(ParticleSystemPropertyBinding::kClassID, ParticleSystemPropertyBinding::kBindingType, g_PropertyBinding);
}

void UnregisterParticleSystemPropertyBinding()
{
    if (g_PropertyBinding == nullptr)
        return;
    if (GetAnimationBinding(ParticleSystemPropertyBinding::kBindingType) == g_PropertyBinding)
        UnregisterAnimationBinding(ParticleSystemPropertyBinding::kBindingType);
    TAVIX_DELETE(g_PropertyBinding, MemoryLabel::Particles);
    g_PropertyBinding = nullptr;
}
