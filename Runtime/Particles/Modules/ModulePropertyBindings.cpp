/*
 * Lets module fields be read and written as floats, addressed by hashed property names. Names are
 * appended to the registry, sorted, then looked up; the entry found gives an owner and an index,
 * which the owner can turn into a ModulePropertyField that does the conversion. Sort must run
 * after the last append and before the first Find, which is a binary search. Write does not wait
 * for particle jobs itself, so that has to happen before it, as in ModulePropertyTable::SetFloat.
 */
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystemManager.h"

ParticleModulePropertyRegistry::ParticleModulePropertyRegistry() : m_Entries(MemoryLabel::Particles)
{
}

void ParticleModulePropertyRegistry::AppendModuleProperty(const char* name, const IParticleSystemModulePropertyBindings* owner, int32_t valueType,
                                                          int32_t index)
{
    ModulePropertyEntry entry;
    // Hashes from 0x80000000 up turn negative here and sort before the rest, so Find needs its
    // hash cast the same way.
    entry.nameHash = static_cast<int32_t>(PropertyNameHash(name));
    entry.owner = owner;
    entry.valueType = valueType;
    entry.index = index;
    m_Entries.push_back(entry);
}

void ParticleModulePropertyRegistry::Sort()
{
    // Stable, so entries with equal hashes keep their append order and Find returns the earliest.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const ModulePropertyEntry& a, const ModulePropertyEntry& b) { return a.nameHash < b.nameHash; });
}

const ModulePropertyEntry* ParticleModulePropertyRegistry::Find(int32_t nameHash) const
{
    const auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), nameHash,
                                     [](const ModulePropertyEntry& entry, int32_t wanted) { return entry.nameHash < wanted; });
    return it != m_Entries.end() && it->nameHash == nameHash ? &*it : nullptr;
}

void IParticleSystemModulePropertyBindings::RegisterFloats(ParticleModulePropertyRegistry& registry, const char* const* names, int count,
                                                           int firstIndex) const
{
    for (int i = 0; i < count; ++i)
        registry.AppendModuleProperty(names[i], this, kTypeFloat, firstIndex + i);
}

void WaitForParticleJobs()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
}

int32_t PropertyToInt(float value)
{
    // Out of the int range (or NaN) there is no value toward zero to take: the nearest end, 0 for NaN.
    if (std::isnan(value))
        return 0;
    // Clamped as double because INT32_MAX has no exact float; it would round up to 2147483648 and
    // overflow the cast. 3e9 gives 2147483647 and -2.7 gives -2.
    const double truncated = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(truncated, double(INT32_MIN), double(INT32_MAX)));
}

uint8_t PropertyToByte(float value)
{
    // Wraps instead of saturating: 300 gives 44 and -1 gives 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(PropertyToInt(value)) & 0xFFu);
}

float ModulePropertyField::Read() const
{
    switch (kind)
    {
    case kFloat:
        return *static_cast<const float*>(field);
    case kInt:
        return static_cast<float>(*static_cast<const int32_t*>(field));
    case kBool:
        return *static_cast<const bool*>(field) ? 1.0f : 0.0f;
    case kByte:
        return static_cast<float>(*static_cast<const uint8_t*>(field));
    case kCurve:
        return static_cast<const MinMaxCurve*>(field)->scalar;
    case kNone:
        break;
    }
    return 0.0f;
}

void ModulePropertyField::Write(float value) const
{
    switch (kind)
    {
    case kFloat:
        *static_cast<float*>(field) = value;
        break;
    case kInt:
        *static_cast<int32_t*>(field) = PropertyToInt(value);
        break;
    case kBool:
        *static_cast<bool*>(field) = value != 0.0f;
        break;
    case kByte:
        *static_cast<uint8_t*>(field) = PropertyToByte(value);
        break;
    case kCurve:
        // A plain store to the scalar would leave the curve's cache on the old value.
        SetCurveScalar(*static_cast<MinMaxCurve*>(field), value);
        break;
    case kNone:
        break;
    }
}

ModulePropertyField FieldAt(int index, std::initializer_list<ModulePropertyField> fields)
{
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return {};
    return fields.begin()[index];
}

ModulePropertyField GradientColorField(MinMaxGradient& gradient, int component)
{
    if (component < 0 || component >= kGradientColorComponents)
        return {};
    // Component 6 lies in the second half, so it selects maxColor, and 6 % 4 = 2 picks its b.
    ColorRGBA32& color = component < kGradientColorComponents / 2 ? gradient.minColor : gradient.maxColor;
    uint8_t* channels[] = {&color.r, &color.g, &color.b, &color.a};
    return ModulePropertyField(*channels[component % 4]);
}
