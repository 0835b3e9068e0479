#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"

// A property role's text (ImageEffectPropertyNames.h) as the managed string the material calls take.
namespace Support
{
inline System::String* PropertyText(const char* role)
{
    return System::String::New(role);
}
} // namespace Support
