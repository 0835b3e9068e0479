/*
 * Declares the tags, script-side names and C++ signatures of the preference and device calls,
 * which the .cpp registers under the same tags. Two macros each put a class name in front of the
 * method text, and each is undefined after its group so that the short names do not reach files
 * that include this one.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Player preferences in the platform's user defaults. The set calls answer whether the value was
// stored. Save writes them to disk.
#define TAVIX_PREFS_CALL(Tag, Name, Signature) VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.PlayerPrefs::" Name, Signature)
// The name string and the C++ signature describe one call twice and have to change together:
// System.String goes with ScriptingString*, System.Int32 with int32_t. The macro joins the
// literals, so this entry is named TavixEngine.PlayerPrefs::TrySetInt(System.String,System.Int32).
TAVIX_PREFS_CALL(PlayerPrefs_TrySetInt, "TrySetInt(System.String,System.Int32)", bool(ScriptingString* key, int32_t value))
TAVIX_PREFS_CALL(PlayerPrefs_TrySetSetString, "TrySetSetString(System.String,System.String)",
                 bool(ScriptingString* key, ScriptingString* value))
TAVIX_PREFS_CALL(PlayerPrefs_GetInt, "GetInt(System.String,System.Int32)", int32_t(ScriptingString* key, int32_t defaultValue))
TAVIX_PREFS_CALL(PlayerPrefs_GetString, "GetString(System.String,System.String)",
                 ScriptingString*(ScriptingString* key, ScriptingString* defaultValue))
TAVIX_PREFS_CALL(PlayerPrefs_HasKey, "HasKey(System.String)", bool(ScriptingString* key))
TAVIX_PREFS_CALL(PlayerPrefs_Save, "Save()", void())
#undef TAVIX_PREFS_CALL

// What the device can do, from the graphics capabilities.
#define TAVIX_SYSTEM_CALL(Tag, Name, Signature) VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.SystemInfo::" Name, Signature)
TAVIX_SYSTEM_CALL(SystemInfo_get_operatingSystemFamily, "get_operatingSystemFamily()", int32_t())
TAVIX_SYSTEM_CALL(SystemInfo_get_graphicsShaderLevel, "get_graphicsShaderLevel()", int32_t())
TAVIX_SYSTEM_CALL(SystemInfo_get_supportsRenderTextures, "get_supportsRenderTextures()", bool())
TAVIX_SYSTEM_CALL(SystemInfo_get_supportsImageEffects, "get_supportsImageEffects()", bool())
TAVIX_SYSTEM_CALL(SystemInfo_get_supports3DTextures, "get_supports3DTextures()", bool())
TAVIX_SYSTEM_CALL(SystemInfo_get_supportsComputeShaders, "get_supportsComputeShaders()", bool())
TAVIX_SYSTEM_CALL(SystemInfo_SupportsRenderTextureFormat, "SupportsRenderTextureFormat(TavixEngine.RenderTextureFormat)",
                  bool(int32_t format))
#undef TAVIX_SYSTEM_CALL
