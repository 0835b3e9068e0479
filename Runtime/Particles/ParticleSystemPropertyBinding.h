#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

class ParticleSystem;

// How animation clips drive particle systems: one registry of property-name hashes over the module
// companions. Setters wait for the particle jobs. Main thread.
class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kClassID = ClassID::kParticleSystem;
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
    // One companion per module but the sub-emitters, in their registration order.
    ClampVelocityModulePropertyBindings m_ClampVelocity;
    CollisionModulePropertyBindings m_Collision;
    ColorBySpeedModulePropertyBindings m_ColorBySpeed;
    ColorModulePropertyBindings m_Color;
    ExternalForcesModulePropertyBindings m_ExternalForces;
    EmissionModulePropertyBindings m_Emission;
    ForceModulePropertyBindings m_Force;
    InheritVelocityModulePropertyBindings m_InheritVelocity;
    InitialModulePropertyBindings m_Initial;
    LightsModulePropertyBindings m_Lights;
    NoiseModulePropertyBindings m_Noise;
    RotationBySpeedModulePropertyBindings m_RotationBySpeed;
    RotationModulePropertyBindings m_Rotation;
    ShapeModulePropertyBindings m_Shape;
    SizeBySpeedModulePropertyBindings m_SizeBySpeed;
    SizeModulePropertyBindings m_Size;
    TrailModulePropertyBindings m_Trail;
    TriggerModulePropertyBindings m_Trigger;
    UVModulePropertyBindings m_UV;
    VelocityModulePropertyBindings m_Velocity;
};

// Created at the particle class start-up and registered for class 198, binding type 27; destroyed at
// its cleanup.
void RegisterParticleSystemPropertyBinding();
void UnregisterParticleSystemPropertyBinding();
