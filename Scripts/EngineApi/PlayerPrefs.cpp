/*
 * Registers the render texture format enum, the preference store with its exception, and the
 * device queries with the script runtime, and defines their methods as thin forwards to internal
 * calls. No state is held here: keys, values and defaults go straight to the engine side. The
 * throwing setters run through the private bool-returning ones and turn a false result into a
 * PlayerPrefsException. The getters with a fixed default run through the general getters, so each
 * value type has one read path.
 */
#include "Scripts/EngineApi/PlayerPrefs.h"

#include "Runtime/Vortan/InternalCalls/PlayerPrefsBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

// Holds the same 22 names as the enum in the header, in the same order. An enumerator added there
// needs its own line here to be registered too.
VORTAN_ENUM_BEGIN(TavixEngine::RenderTextureFormat, kImage, "TavixEngine", "RenderTextureFormat", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(ARGB32);
    VORTAN_ENUM_VALUE(Depth);
    VORTAN_ENUM_VALUE(ARGBHalf);
    VORTAN_ENUM_VALUE(Shadowmap);
    VORTAN_ENUM_VALUE(RGB565);
    VORTAN_ENUM_VALUE(ARGB4444);
    VORTAN_ENUM_VALUE(ARGB1555);
    VORTAN_ENUM_VALUE(Default);
    VORTAN_ENUM_VALUE(ARGB2101010);
    VORTAN_ENUM_VALUE(DefaultHDR);
    VORTAN_ENUM_VALUE(ARGB64);
    VORTAN_ENUM_VALUE(ARGBFloat);
    VORTAN_ENUM_VALUE(RGFloat);
    VORTAN_ENUM_VALUE(RGHalf);
    VORTAN_ENUM_VALUE(RFloat);
    VORTAN_ENUM_VALUE(RHalf);
    VORTAN_ENUM_VALUE(R8);
    VORTAN_ENUM_VALUE(ARGBInt);
    VORTAN_ENUM_VALUE(RGInt);
    VORTAN_ENUM_VALUE(RInt);
    VORTAN_ENUM_VALUE(BGRA32);
    VORTAN_ENUM_VALUE(RGB111110Float);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::PlayerPrefsException, kImage, "TavixEngine", "PlayerPrefsException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::PlayerPrefs, kImage, "TavixEngine", "PlayerPrefs", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(TrySetInt, kVortanMethodAttrPrivate);
    // The doubled Set is the real spelling, shared by the declaration, this entry and the internal
    // call. Both bool setters are registered private, so the public way to write is through the
    // OrThrow pair.
    VORTAN_METHOD(TrySetSetString, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetIntOrThrow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetStringOrThrow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetInt, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetIntOrZero, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetString, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetStringOrEmpty, kVortanMethodAttrPublic);
    VORTAN_METHOD(HasKey, kVortanMethodAttrPublic);
    VORTAN_METHOD(Save, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SystemInfo, kImage, "TavixEngine", "SystemInfo", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_operatingSystemFamily, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_graphicsShaderLevel, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_supportsRenderTextures, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_supportsImageEffects, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_supports3DTextures, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_supportsComputeShaders, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Takes an argument, so it is registered as an ordinary method, without the SpecialName flag
    // that marks the property getters above.
    VORTAN_METHOD(SupportsRenderTextureFormat, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// Shared by both throwing setters, so a refused integer and a refused text raise the same message.
// The key is not part of it.
constexpr const char* kRefusedStoreMessage = "Could not store preference value";
}

// The returned bool is the only sign of a refusal on this path; nothing is thrown here for it.
bool PlayerPrefs::TrySetInt(System::String* key, int32_t value)
{
    return VortanCallInternal<PlayerPrefs_TrySetInt>(key, value);
}

bool PlayerPrefs::TrySetSetString(System::String* key, System::String* value)
{
    return VortanCallInternal<PlayerPrefs_TrySetSetString>(key, value);
}

// Returning normally means the store accepted the value. Save is not called here, so a caller that
// wants an explicit save has to ask for it.
void PlayerPrefs::SetIntOrThrow(System::String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        VortanThrow<PlayerPrefsException>(kRefusedStoreMessage);
}

void PlayerPrefs::SetStringOrThrow(System::String* key, System::String* value)
{
    if (!TrySetSetString(key, value))
        VortanThrow<PlayerPrefsException>(kRefusedStoreMessage);
}

// The default travels with the key into the internal call; nothing here decides when it applies.
int32_t PlayerPrefs::GetInt(System::String* key, int32_t defaultValue)
{
    return VortanCallInternal<PlayerPrefs_GetInt>(key, defaultValue);
}

// A stored 0 and the default 0 look alike in the result; HasKey asks about the key itself.
int32_t PlayerPrefs::GetIntOrZero(System::String* key) { return GetInt(key, 0); }

System::String* PlayerPrefs::GetString(System::String* key, System::String* defaultValue)
{
    return VortanCallInternal<PlayerPrefs_GetString>(key, defaultValue);
}

System::String* PlayerPrefs::GetStringOrEmpty(System::String* key) { return GetString(key, System::String::Empty()); }
bool PlayerPrefs::HasKey(System::String* key) { return VortanCallInternal<PlayerPrefs_HasKey>(key); }
// None of the setters here calls this; writing a value and saving are separate steps for the
// caller.
void PlayerPrefs::Save() { VortanCallInternal<PlayerPrefs_Save>(); }

// Handed on as a plain int32_t, with no conversion to an enum and no range check.
int32_t SystemInfo::get_operatingSystemFamily() { return VortanCallInternal<SystemInfo_get_operatingSystemFamily>(); }
int32_t SystemInfo::get_graphicsShaderLevel() { return VortanCallInternal<SystemInfo_get_graphicsShaderLevel>(); }
bool SystemInfo::get_supportsRenderTextures() { return VortanCallInternal<SystemInfo_get_supportsRenderTextures>(); }
bool SystemInfo::get_supportsImageEffects() { return VortanCallInternal<SystemInfo_get_supportsImageEffects>(); }
bool SystemInfo::get_supports3DTextures() { return VortanCallInternal<SystemInfo_get_supports3DTextures>(); }
bool SystemInfo::get_supportsComputeShaders() { return VortanCallInternal<SystemInfo_get_supportsComputeShaders>(); }

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    // The internal call takes the format as a number, so RGB111110Float arrives there as 22.
    // Values outside the enum are not filtered out here.
    return VortanCallInternal<SystemInfo_SupportsRenderTextureFormat>(static_cast<int32_t>(format));
}
