/*
 * Lets animation curves read and write module properties of particle systems through one sorted
 * registry of hashed names. When a clip is bound, GenerateBinding hashes the attribute name and
 * GetBindingType turns the hash into a position in the registry. From then on the float getter and
 * setter use that position to reach the entry and pass the call to the module companion that owns
 * it. Positions must therefore stay fixed once the constructor has sorted the registry. One shared
 * instance is created on registration and deleted on unregistration.
 */
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
ParticleSystemPropertyBinding* g_PropertyBinding = nullptr;
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    m_ClampVelocity.RegisterNames(m_Registry);
    m_Collision.RegisterNames(m_Registry);
    m_ColorBySpeed.RegisterNames(m_Registry);
    m_Color.RegisterNames(m_Registry);
    m_ExternalForces.RegisterNames(m_Registry);
    m_Emission.RegisterNames(m_Registry);
    m_Force.RegisterNames(m_Registry);
    m_InheritVelocity.RegisterNames(m_Registry);
    m_Initial.RegisterNames(m_Registry);
    m_Lights.RegisterNames(m_Registry);
    m_Noise.RegisterNames(m_Registry);
    m_RotationBySpeed.RegisterNames(m_Registry);
    m_Rotation.RegisterNames(m_Registry);
    m_Shape.RegisterNames(m_Registry);
    m_SizeBySpeed.RegisterNames(m_Registry);
    m_Size.RegisterNames(m_Registry);
    m_Trail.RegisterNames(m_Registry);
    m_Trigger.RegisterNames(m_Registry);
    m_UV.RegisterNames(m_Registry);
    m_Velocity.RegisterNames(m_Registry);
    // Sorting comes after the last registration: bound records store positions, and an entry added
    // or moved later would make them point at another property.
    m_Registry.Sort();
}

// Gives null for a negative index or one past the end, which the getter answers with 0 and the
// setter ignores.
const ModulePropertyEntry* ParticleSystemPropertyBinding::EntryOf(const BoundProperty& bound) const
{
    const auto& entries = m_Registry.Entries();
    if (bound.index < 0 || static_cast<size_t>(bound.index) >= entries.size())
        return nullptr;
    return &entries[static_cast<size_t>(bound.index)];
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    ParticleSystem* system = DynamicObjectCast<ParticleSystem>(bound.targetObject);
    const ModulePropertyEntry* entry = EntryOf(bound);
    return system != nullptr && entry != nullptr ? entry->owner->GetFloat(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    ParticleSystem* system = DynamicObjectCast<ParticleSystem>(bound.targetObject);
    if (const ModulePropertyEntry* entry = EntryOf(bound); system != nullptr && entry != nullptr)
        entry->owner->SetFloat(*system, entry->index, value);
}

// The hash is written even when the result is false. A name that is known but has value type -1 is
// refused like an unknown one.
bool ParticleSystemPropertyBinding::GenerateBinding(const char* attribute, bool /*pptrCurve*/, GenericBinding& outBinding) const
{
    outBinding.attribute = PropertyNameHash(attribute);
    const ModulePropertyEntry* entry = m_Registry.Find(static_cast<int32_t>(outBinding.attribute));
    return entry != nullptr && entry->valueType != -1;
}

int ParticleSystemPropertyBinding::GetBindingType(Object* /*target*/, const GenericBinding& binding, int32_t& outIndex) const
{
    if (binding.isPPtrCurve != 0)
        return -1;
    const ModulePropertyEntry* entry = m_Registry.Find(static_cast<int32_t>(binding.attribute));
    if (entry == nullptr)
        return -1;
    // The distance from the first entry is the index: the entry at data() + 7 gives 7, which
    // EntryOf maps back to the same entry.
    outIndex = static_cast<int32_t>(entry - m_Registry.Entries().data());
    return entry->valueType;
}

// A repeated call registers the existing instance again instead of creating a second one.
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
    // The slot is emptied only if it still holds this instance, so a binding registered there by
    // someone else stays. It must happen before the delete, or the slot would keep a dangling
    // pointer.
    if (GetAnimationBinding(ParticleSystemPropertyBinding::kBindingType) == g_PropertyBinding)
        UnregisterAnimationBinding(ParticleSystemPropertyBinding::kBindingType);
    TAVIX_DELETE(g_PropertyBinding, MemoryLabel::Particles);
    g_PropertyBinding = nullptr;
}
