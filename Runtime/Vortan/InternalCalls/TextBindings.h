#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The font's calls ("TavixEngine.Font"). A null receiver, or one whose font is gone, raises
// NullReferenceException with an empty message.
VORTAN_DECLARE_INTERNAL_CALL(Font_get_material, "TavixEngine.Font::get_material()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Font_HasCharacter, "TavixEngine.Font::HasCharacter(System.Char)", bool(ScriptingObject* self, char16_t c))
VORTAN_DECLARE_INTERNAL_CALL(Font_get_dynamic, "TavixEngine.Font::get_dynamic()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Font_get_fontSize, "TavixEngine.Font::get_fontSize()", int32_t(ScriptingObject* self))
