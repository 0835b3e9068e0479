/*
 * Declares the script-visible preference store, its exception, the device queries and the render
 * texture formats they accept. The two classes have static methods only and no fields of their
 * own, so callers need no instance and all lasting state lies behind the internal calls.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

namespace TavixEngine
{
// The values are written out because SupportsRenderTextureFormat passes them on as bare integers.
// Renumbering or inserting in the middle would make an existing name ask about another format.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGB64 = 10,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    ARGBInt = 17,
    RGInt = 18,
    RInt = 19,
    BGRA32 = 20,
    // The numbering jumps from 20 to 22, so a loop counting from 0 to 22 meets 21, which has no
    // enumerator.
    RGB111110Float = 22,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::RenderTextureFormat)

namespace TavixEngine
{
// Raised when the store refuses a value; nothing is stored then.
class PlayerPrefsException : public System::Exception
{
    VORTAN_CLASS(PlayerPrefsException, System::Exception)
};

// Integers and texts under string keys, kept across runs by the platform.
class PlayerPrefs : public System::Object
{
    VORTAN_CLASS(PlayerPrefs, System::Object)

public:
    // Reports a refusal by returning false, where SetIntOrThrow raises the exception instead.
    static bool TrySetInt(System::String* key, int32_t value);
    static bool TrySetSetString(System::String* key, System::String* value);
    static void SetIntOrThrow(System::String* key, int32_t value);
    static void SetStringOrThrow(System::String* key, System::String* value);
    static int32_t GetInt(System::String* key, int32_t defaultValue);
    static int32_t GetIntOrZero(System::String* key);
    static System::String* GetString(System::String* key, System::String* defaultValue);
    static System::String* GetStringOrEmpty(System::String* key);
    static bool HasKey(System::String* key);
    static void Save();
};

class SystemInfo : public System::Object
{
    VORTAN_CLASS(SystemInfo, System::Object)

public:
    static int32_t get_operatingSystemFamily();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
};
} // namespace TavixEngine
