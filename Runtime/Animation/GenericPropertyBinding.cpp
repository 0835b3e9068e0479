/*
 * Keeps parallel arrays of hashes, accessors and value types, filled in registration order, and
 * turns a property name into an index into them. A clip's attribute goes through GenerateBinding,
 * which stores only the name's hash, then GetBindingType, which finds that hash again and hands
 * out the index. The float calls go straight to the function at that index.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

uint32_t PropertyNameHash(const char* name)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
}

// The name is hashed and not stored. Nothing checks for a repeat: since FindHash scans from index
// 0, the first registration of a name answers for it.
bool GenericPropertyBinding::Register(const char* name, int32_t valueType, Getter getter, Setter setter)
{
    if (m_Count >= static_cast<uint32_t>(kMaxProperties))
    {
        ErrorString(Format("Can't register the animated property '%s': the generic property binding holds at most %d.",
                           name, kMaxProperties));
        return false;
    }
    m_Hashes[m_Count] = PropertyNameHash(name);
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_Types[m_Count] = valueType;
    ++m_Count;
    return true;
}

int GenericPropertyBinding::FindHash(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Hashes[i] == hash)
            return static_cast<int>(i);
    }
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    // bound.index is used unchecked, so it must be one that GetBindingType gave out.
    return m_Getters[bound.index](bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    m_Setters[bound.index](bound.targetObject, bound, value);
}

bool GenericPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    const uint32_t hash = PropertyNameHash(attribute);
    if (pptrCurve || FindHash(hash) < 0)
        return false;
    outBinding.attribute = hash;
    return true;
}

int GenericPropertyBinding::GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const
{
    const int index = FindHash(binding.attribute);
    if (index < 0 || binding.isPPtrCurve != 0)
        return -1;
    outIndex = index;
    return m_Types[index];
}
