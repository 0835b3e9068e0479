#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"

class MinMaxCurve;
class MinMaxGradient;
class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// One animatable property: the CRC-32 of its full name, the module companion that serves it, its
// value type and its number within that companion.
struct ModulePropertyEntry
{
    int32_t nameHash = 0;
    const IParticleSystemModulePropertyBindings* owner = nullptr;
    int32_t valueType = -1;
    int32_t index = -1;
};

// The animatable properties of every module: filled once, then sorted by hash compared as signed
// 32-bit values and only read; a lookup takes the first entry not below the sought hash.
class ParticleModulePropertyRegistry
{
public:
    ParticleModulePropertyRegistry();

    void AppendModuleProperty(const char* name, const IParticleSystemModulePropertyBindings* owner, int32_t valueType, int32_t index);
    void Sort();
    // The entry of the hash, or null.
    const ModulePropertyEntry* Find(int32_t nameHash) const;
    const dynamic_array<ModulePropertyEntry>& Entries() const { return m_Entries; }

private:
    dynamic_array<ModulePropertyEntry> m_Entries;
};

// A module's stateless companion: the names of its animatable fields and their accessors. Reading
// an index outside its list gives 0, writing one does nothing; writes store without a range check.
class IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kTypeBool = 100001;
    static constexpr int32_t kTypeFloat = 100002;

    virtual void RegisterNames(ParticleModulePropertyRegistry& registry) const = 0;
    virtual float GetFloat(ParticleSystem& system, int index) const = 0;
    virtual void SetFloat(ParticleSystem& system, int index, float value) const = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
    // Registers names[0..count) as float properties numbered from `firstIndex`.
    void RegisterFloats(ParticleModulePropertyRegistry& registry, const char* const* names, int count, int firstIndex = 0) const;
};

// What the setters share: they wait for the particle jobs first, then store as the field's kind asks.
void WaitForParticleJobs();
// Toward zero; a colour byte keeps the low 8 bits.
int32_t PropertyToInt(float value);
uint8_t PropertyToByte(float value);

// The field behind one property and how it converts: a float as is, a curve's scalar (its cache
// rebuilt on a write), an int or a colour byte toward zero, a bool as value != 0.
struct ModulePropertyField
{
    enum Kind : uint8_t
    {
        kNone,
        kFloat,
        kInt,
        kBool,
        kByte,
        kCurve,
    };

    ModulePropertyField() = default;
    ModulePropertyField(float& value) : kind(kFloat), field(&value) {}
    ModulePropertyField(int32_t& value) : kind(kInt), field(&value) {}
    ModulePropertyField(bool& value) : kind(kBool), field(&value) {}
    ModulePropertyField(uint8_t& value) : kind(kByte), field(&value) {}
    ModulePropertyField(MinMaxCurve& curve) : kind(kCurve), field(&curve) {}

    float Read() const;
    void Write(float value) const;

    Kind kind = kNone;
    void* field = nullptr;
};

// The field of `index` among `fields`, kNone outside them.
ModulePropertyField FieldAt(int index, std::initializer_list<ModulePropertyField> fields);

// Component 0-7 of a gradient's two colours: min r, g, b, a, then max r, g, b, a.
ModulePropertyField GradientColorField(MinMaxGradient& gradient, int component);
constexpr int kGradientColorComponents = 8;

struct ModulePropertyName
{
    const char* name;
    int32_t valueType;
};

// A companion served from a table: `Derived` lists `kNames[kPropertyCount]` and maps an index to
// its field with `Field` (kNone outside the list).
template <class Derived>
class ModulePropertyTable : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterNames(ParticleModulePropertyRegistry& registry) const override
    {
        for (int i = 0; i < Derived::kPropertyCount; ++i)
            registry.AppendModuleProperty(Derived::kNames[i].name, this, Derived::kNames[i].valueType, i);
    }
    float GetFloat(ParticleSystem& system, int index) const override { return Derived::Field(system, index).Read(); }
    void SetFloat(ParticleSystem& system, int index, float value) const override
    {
        const ModulePropertyField field = Derived::Field(system, index);
        if (field.kind == ModulePropertyField::kNone)
            return;
        WaitForParticleJobs();
        field.Write(value);
    }

protected:
    ~ModulePropertyTable() = default;
};

class InitialModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    // The first three serve the system's settings under their bare names.
    enum Property : int32_t
    {
        kLooping = 0,
        kSimulationSpeed = 1,
        kStartDelay = 2,
        kFirstModuleProperty = 3,
        kPropertyCount = 21,
    };

    void RegisterNames(ParticleModulePropertyRegistry& registry) const override;
    float GetFloat(ParticleSystem& system, int index) const override;
    void SetFloat(ParticleSystem& system, int index, float value) const override;
};

class EmissionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kPropertyCount = 15;

    void RegisterNames(ParticleModulePropertyRegistry& registry) const override;
    float GetFloat(ParticleSystem& system, int index) const override;
    void SetFloat(ParticleSystem& system, int index, float value) const override;
};

class ShapeModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kPropertyCount = 1;

    void RegisterNames(ParticleModulePropertyRegistry& registry) const override;
    float GetFloat(ParticleSystem& system, int index) const override;
    void SetFloat(ParticleSystem& system, int index, float value) const override;
};
