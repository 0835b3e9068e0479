#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

namespace EngineApiTests
{
// The full class name of the managed exception that call raises; "nothing" when it returns.
template <class F>
std::string RaisedBy(F&& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        return VortanClassFullName(e.Object()->m_VortanClass);
    }
    return "nothing";
}

// The managed text of a value, through the runtime's dispatch on its box.
template <class T>
std::string TextOf(const T& value)
{
    return VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(value))->ToUtf8();
}

// Managed object equality of two values, through the runtime's dispatch on the first box.
template <class T>
bool ObjectEquals(const T& a, const T& b)
{
    return VortanCallVirtual<&System::Object::Equals>(VortanBoxValue(a), VortanBoxValue(b));
}

inline uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}
} // namespace EngineApiTests
