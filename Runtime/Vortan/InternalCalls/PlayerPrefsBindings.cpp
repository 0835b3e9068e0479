/*
 * Answers script calls on stored preferences and on what the device supports. The preference calls
 * that take a key turn it into UTF-8 through KeyText, which raises on null before the store is
 * reached, and hand the rest to PlayerPrefs. The device calls read the graphics capabilities or
 * return a fixed answer. RegisterPlayerPrefsBindings binds both groups to their tags.
 */
#include "Runtime/Vortan/InternalCalls/PlayerPrefsBindings.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
// Scripts receive this number as their enum value, so it has to stay equal to the one on the
// script side.
constexpr int32_t kOperatingSystemFamilyOther = 0;
constexpr const char* kInvalidRenderTextureFormat =
    "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";

core::string KeyText(ScriptingString* key)
{
    if (key == nullptr)
        RaiseArgumentNullException("key");
    return ScriptingStringToUtf8(key);
}

bool PlayerPrefs_TrySetInt_Impl(ScriptingString* key, int32_t value)
{
    return PlayerPrefs::SetInt(KeyText(key), value);
}

bool PlayerPrefs_TrySetSetString_Impl(ScriptingString* key, ScriptingString* value)
{
    return PlayerPrefs::SetString(KeyText(key), ScriptingStringToUtf8(value));
}

int32_t PlayerPrefs_GetInt_Impl(ScriptingString* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(KeyText(key), defaultValue);
}

ScriptingString* PlayerPrefs_GetString_Impl(ScriptingString* key, ScriptingString* defaultValue)
{
    const core::string name = KeyText(key);
    // A missing key hands back the script's own default object without a conversion, so a null
    // default comes back as null. A key that is present gives a newly made string.
    if (!PlayerPrefs::HasKey(name))
        return defaultValue;
    // A key of another kind answers the default's text.
    return ScriptingStringNew(PlayerPrefs::GetString(name, ScriptingStringToUtf8(defaultValue)).c_str());
}

bool PlayerPrefs_HasKey_Impl(ScriptingString* key)
{
    return PlayerPrefs::HasKey(KeyText(key));
}

void PlayerPrefs_Save_Impl()
{
    PlayerPrefs::Sync();
}

int32_t SystemInfo_get_operatingSystemFamily_Impl()
{
    return kOperatingSystemFamilyOther;
}

int32_t SystemInfo_get_graphicsShaderLevel_Impl()
{
    return GetGraphicsCaps().shaderLevel;
}

// A fixed answer that does not ask the capabilities.
bool SystemInfo_get_supportsRenderTextures_Impl()
{
    return true;
}

// Image effects render the screen into textures of its own size.
bool SystemInfo_get_supportsImageEffects_Impl()
{
    // Screen sizes such as 1920 by 1080 are not powers of two, so any support level above 0
    // counts.
    return GetGraphicsCaps().npotRenderTextures > 0;
}

bool SystemInfo_get_supports3DTextures_Impl()
{
    return GetGraphicsCaps().has3DTextures;
}

bool SystemInfo_get_supportsComputeShaders_Impl()
{
    return GetGraphicsCaps().hasComputeShaders;
}

bool SystemInfo_SupportsRenderTextureFormat_Impl(int32_t format)
{
    // The format indexes an array and comes from the script as a plain int, so both ends are
    // tested: -1 and kRenderTextureFormatCount itself raise, and kRenderTextureFormatCount - 1 is
    // the last one read.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount)
        RaiseArgumentException("%s", kInvalidRenderTextureFormat);
    return GetGraphicsCaps().renderTextureFormatSupported[format];
}
} // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall<PlayerPrefs_TrySetInt>(&PlayerPrefs_TrySetInt_Impl);
    RegisterInternalCall<PlayerPrefs_TrySetSetString>(&PlayerPrefs_TrySetSetString_Impl);
    RegisterInternalCall<PlayerPrefs_GetInt>(&PlayerPrefs_GetInt_Impl);
    RegisterInternalCall<PlayerPrefs_GetString>(&PlayerPrefs_GetString_Impl);
    RegisterInternalCall<PlayerPrefs_HasKey>(&PlayerPrefs_HasKey_Impl);
    RegisterInternalCall<PlayerPrefs_Save>(&PlayerPrefs_Save_Impl);
    RegisterInternalCall<SystemInfo_get_operatingSystemFamily>(&SystemInfo_get_operatingSystemFamily_Impl);
    RegisterInternalCall<SystemInfo_get_graphicsShaderLevel>(&SystemInfo_get_graphicsShaderLevel_Impl);
    RegisterInternalCall<SystemInfo_get_supportsRenderTextures>(&SystemInfo_get_supportsRenderTextures_Impl);
    RegisterInternalCall<SystemInfo_get_supportsImageEffects>(&SystemInfo_get_supportsImageEffects_Impl);
    RegisterInternalCall<SystemInfo_get_supports3DTextures>(&SystemInfo_get_supports3DTextures_Impl);
    RegisterInternalCall<SystemInfo_get_supportsComputeShaders>(&SystemInfo_get_supportsComputeShaders_Impl);
    RegisterInternalCall<SystemInfo_SupportsRenderTextureFormat>(&SystemInfo_SupportsRenderTextureFormat_Impl);
}
