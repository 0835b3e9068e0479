#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"

class ParticleSystem;

// How animation clips drive particle systems: one registry of property-name hashes over the module
// companions. Setters wait for the particle jobs. Main thread.
class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kClassID = 198;
    static constexpr int kBindingType = 27;
    using Registry = ParticleModulePropertyRegistry;

    ParticleSystemPropertyBinding();

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    // The bound record's index is the entry's position in the registry.
    int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const override;
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

    const Registry& GetRegistry() const { return m_Registry; }

private:
    const ModulePropertyEntry* EntryOf(const BoundProperty& bound) const;

    Registry m_Registry;
    // The later modules' companions join these with their fields.
    EmissionModulePropertyBindings m_Emission;
    InitialModulePropertyBindings m_Initial;
    ShapeModulePropertyBindings m_Shape;
};

// Created at the particle class start-up and registered for class 198, binding type 27; destroyed at
// its cleanup.
void RegisterParticleSystemPropertyBinding();
void UnregisterParticleSystemPropertyBinding();
