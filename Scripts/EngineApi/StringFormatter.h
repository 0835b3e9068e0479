#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// The composite formatting behind every value type's text form (the core library's, no format
// provider). Raises what it raises: a null format or array, an item past the array.
class StringFormatter : public System::Object
{
    VORTAN_CLASS(StringFormatter, System::Object)

public:
    static System::String* Format(System::String* format, System::ArrayOf<System::Object*>* args)
    {
        return System::String::Format(format, args);
    }
};
} // namespace TavixEngine
