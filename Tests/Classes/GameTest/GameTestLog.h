#pragma once

#include <type_traits>

#include "Scripts/EngineApi/Logging.h"

// How the game test's behaviours report: Debug.Log of a composite format with its values boxed, as
// script code writes Debug.LogFormat.
namespace Game
{
// A format argument: references as they are, values boxed.
template <class Value>
System::Object* Boxed(const Value& value)
{
    if constexpr (std::is_pointer_v<Value>)
        return value;
    else
        return VortanBoxValue(value);
}

template <class... Values>
void Say(const char* format, const Values&... values)
{
    auto* arguments = System::ArrayOf<System::Object*>::New(static_cast<int32_t>(sizeof...(Values)));
    int32_t index = 0;
    ((arguments->Data()[index++] = Boxed(values)), ...);
    TavixEngine::Debug::Log(System::String::Format(System::String::New(format), arguments));
}
} // namespace Game
