#pragma once

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanTypes.h"
#include "Runtime/Objects/ScriptingObject.h"

// The engine's names for the script runtime's handles. All are owned by the runtime: metadata handles
// live until the process ends, managed objects while the collector can reach them (engine code keeps
// them through GC handles). Engine code uses them only through the Scripting... functions.
using ScriptingObject = System::Object;
using ScriptingString = System::String;
using ScriptingArray = System::Array;
using ScriptingException = System::Exception;
using ScriptingSystemType = System::Type;
using ScriptingClass = VortanClass;
using ScriptingMethod = VortanMethod;
using ScriptingField = VortanField;
using ScriptingType = VortanType;
using ScriptingImage = VortanImage;
using ScriptingAssembly = VortanAssembly;
using ScriptingDomain = VortanDomain;
using ScriptingThread = VortanThread;
using ScriptingArrayPtr = System::Array*;
