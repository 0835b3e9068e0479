#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// Implemented by script classes that prepare their fields before they are stored and rebuild what they
// derive from them once the fields have been read.
class ISerializationCallbackReceiver : public System::Object
{
    VORTAN_CLASS(ISerializationCallbackReceiver, System::Object)
};
} // namespace TavixEngine
