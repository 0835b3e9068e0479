#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// One animatable property: the CRC-32 of its name, the module companion that reads and writes it, its
// value type and its number within the companion.
struct ParticlePropertyEntry
{
    uint32_t key = 0;
    const IParticleSystemModulePropertyBindings* bindings = nullptr;
    int32_t valueType = -1;
    int32_t index = -1;
};

using ParticlePropertyMap = dynamic_array<ParticlePropertyEntry>;

// A module's stateless companion: the names of its animatable fields and their accessors.
class IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kTypeBool = 100001;
    static constexpr int32_t kTypeFloat = 100002;

    virtual ~IParticleSystemModulePropertyBindings() = default;
    virtual void RegisterNames(ParticlePropertyMap& map) const = 0;
    virtual float GetFloat(ParticleSystem& system, int index) const = 0;
    virtual void SetFloat(ParticleSystem& system, int index, float value) const = 0;

protected:
    void Append(ParticlePropertyMap& map, const char* name, int32_t valueType, int32_t index) const;
};

// The Initial module's companion; it also carries the three main settings under their bare names.
class InitialModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    enum Property : int32_t
    {
        kLooping = 0,
        kSimulationSpeed = 1,
        kStartDelay = 2,
    };

    void RegisterNames(ParticlePropertyMap& map) const override;
    float GetFloat(ParticleSystem& system, int index) const override;
    void SetFloat(ParticleSystem& system, int index, float value) const override;
};

// How animation clips drive particle systems: one sorted map from property-name hashes to the module
// companions. Setters wait for the particle jobs. Main thread.
class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kClassID = 198;
    static constexpr int kBindingType = 27;

    ParticleSystemPropertyBinding();

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    // The bound record's index is the entry's position in the map.
    int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const override;
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

    const ParticlePropertyMap& GetMap() const { return m_Map; }

private:
    // The entry of the key, or null.
    const ParticlePropertyEntry* Find(uint32_t key) const;

    ParticlePropertyMap m_Map;
    // The modules' companions join this one with their fields.
    InitialModulePropertyBindings m_Initial;
};

// Created at the particle class start-up and registered for class 198, binding type 27; destroyed at
// its cleanup.
void RegisterParticleSystemPropertyBinding();
void UnregisterParticleSystemPropertyBinding();
