#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// TavixEngine.GUIStyle owns its native style record (first field): Init makes one with the style
// defaults, InitCopy one copied from another style's, Cleanup frees it and empties the field.
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Init, "TavixEngine.GUIStyle::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_InitCopy, "TavixEngine.GUIStyle::InitCopy(TavixEngine.GUIStyle)",
                             void(ScriptingObject* self, ScriptingObject* other))
VORTAN_DECLARE_INTERNAL_CALL(GUIStyle_Cleanup, "TavixEngine.GUIStyle::Cleanup()", void(ScriptingObject* self))
