#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// "TavixEngine.Application": handing a URL to the system (the shell's opener; returns at once).
VORTAN_DECLARE_INTERNAL_CALL(Application_OpenURL, "TavixEngine.Application::OpenURL(System.String)", void(ScriptingString* url))
