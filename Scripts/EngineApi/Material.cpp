/*
 * Forwards script calls on shaders and materials to the engine through VortanCallInternal, keeping
 * no material state in this code. Most by-name members first turn the name into an id with
 * Shader::PropertyToID and then call their by-id twin, which makes the internal call; the texture
 * offset pair hands the name itself to the engine. The main colour and main texture members sit
 * one step higher and supply a fixed property name. Colours, offsets and matrices are converted
 * between script and engine types on the way, while ids, floats and pointers pass as they are.
 */
#include "Scripts/EngineApi/Material.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanStringPool.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

namespace
{
// The engine's own names of the main colour and main texture properties, held as pooled literals:
// pooled strings are never collected, so each is made once, not on every call.
System::String* MainColorProperty()
{
    // A function-local static is set up on the first call, and the language makes that safe when
    // threads race to it. Later calls only read the pointer.
    static System::String* const literal = VortanStringLiteral("_Color");
    return literal;
}

System::String* MainTextureProperty()
{
    static System::String* const literal = VortanStringLiteral("_MainTex");
    return literal;
}
} // namespace

// Shader is registered as sealed and Material is not. Find and PropertyToID carry the static flag
// because they take no instance; get_isSupported passes this to the engine.
VORTAN_CLASS_BEGIN(TavixEngine::Shader, kImage, "TavixEngine", "Shader", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Find, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(get_isSupported, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(PropertyToID, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Material, kImage, "TavixEngine", "Material", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_shader, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_shader, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_passCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetPass, kVortanMethodAttrPublic);
    VORTAN_METHOD(EnableKeyword, kVortanMethodAttrPublic);
    VORTAN_METHOD(DisableKeyword, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMainColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMainColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetColorByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetColorById, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetColorByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetColorById, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetVectorByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMainTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMainTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTextureByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTextureByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMainTextureOffset, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTextureOffsetByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMainTextureOffset, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTextureOffsetByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMatrixByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMatrixById, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFloat, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFloatByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetIntByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetBufferByName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetBufferById, kVortanMethodAttrPublic);
    // Registered as private although the C++ declaration is public: scripts go through
    // SetBufferByName or SetBufferById, which both end here.
    VORTAN_METHOD(SetBufferImpl, kVortanMethodAttrPrivate);
    VORTAN_METHOD(HasProperty, kVortanMethodAttrPublic);
    VORTAN_METHOD(HasPropertyByName, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- Shader -----------------------------------------------------------------------------------------
Shader* Shader::Find(System::String* name)
{
    // The cast is not checked at run time, and a null result stays null through it.
    return static_cast<Shader*>(VortanCallInternal<Shader_Find>(name));
}

bool Shader::get_isSupported()
{
    return VortanCallInternal<Shader_get_isSupported>(this);
}

int32_t Shader::PropertyToID(System::String* name)
{
    return VortanCallInternal<Shader_PropertyToID>(name);
}

// --- Material ---------------------------------------------------------------------------------------
Material::Material(Shader* shader)
{
    // The internal call receives this, so it works on the script object that is being constructed,
    // and the constructor has no other step.
    VortanCallInternal<Material_Internal_CreateWithShader>(this, shader);
}

// Takes a pointer, so this is not the C++ copy constructor, and copying by value does not come
// here. The overloads differ only in pointer type, so a bare nullptr argument would be ambiguous
// and needs a cast to Shader* or Material*.
Material::Material(Material* source)
{
    VortanCallInternal<Material_Internal_CreateWithMaterial>(this, source);
}

Shader* Material::get_shader()
{
    return static_cast<Shader*>(VortanCallInternal<Material_get_shader>(this));
}

void Material::set_shader(Shader* shader)
{
    VortanCallInternal<Material_set_shader>(this, shader);
}

int32_t Material::get_passCount()
{
    return VortanCallInternal<Material_get_passCount>(this);
}

bool Material::SetPass(int32_t pass)
{
    return VortanCallInternal<Material_SetPass>(this, pass);
}

void Material::EnableKeyword(System::String* keyword)
{
    VortanCallInternal<Material_EnableKeyword>(this, keyword);
}

void Material::DisableKeyword(System::String* keyword)
{
    VortanCallInternal<Material_DisableKeyword>(this, keyword);
}

Color Material::GetMainColor()
{
    // The full path is name, then id, then internal call, so the id lookup is repeated on each
    // read of the main colour.
    return GetColorByName(MainColorProperty());
}

void Material::SetMainColor(Color value)
{
    SetColorByName(MainColorProperty(), value);
}

Color Material::GetColorByName(System::String* name)
{
    return GetColorById(Shader::PropertyToID(name));
}

Color Material::GetColorById(int32_t nameID)
{
    // The engine writes its answer into this local. Starting from zeros gives it a defined value
    // before the call.
    ColorRGBAf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Material_INTERNAL_CALL_GetColor>(this, nameID, value);
    // Copies the bits without converting any channel. It compiles only while both types have the
    // same size, but a changed field order would go unnoticed and swap channels.
    return std::bit_cast<Color>(value);
}

void Material::SetColorByName(System::String* name, Color value)
{
    SetColorById(Shader::PropertyToID(name), value);
}

void Material::SetColorById(int32_t nameID, Color value)
{
    ColorRGBAf engineValue = std::bit_cast<ColorRGBAf>(value);
    VortanCallInternal<Material_INTERNAL_CALL_SetColor>(this, nameID, engineValue);
}

void Material::SetVectorByName(System::String* name, Vector4 value)
{
    // Shares the colour path down to the same internal call, so a vector and a colour set under
    // one name write the same property: (1, 2, 3, 4) arrives as r 1, g 2, b 3, a 4.
    SetColorByName(name, Color(value.x, value.y, value.z, value.w));
}

Texture* Material::GetMainTexture()
{
    return GetTextureByName(MainTextureProperty());
}

void Material::SetMainTexture(Texture* texture)
{
    SetTextureByName(MainTextureProperty(), texture);
}

Texture* Material::GetTexture(int32_t nameID)
{
    return static_cast<Texture*>(VortanCallInternal<Material_GetTexture>(this, nameID));
}

Texture* Material::GetTextureByName(System::String* name)
{
    return GetTexture(Shader::PropertyToID(name));
}

void Material::SetTexture(int32_t nameID, Texture* texture)
{
    VortanCallInternal<Material_SetTexture>(this, nameID, texture);
}

void Material::SetTextureByName(System::String* name, Texture* texture)
{
    SetTexture(Shader::PropertyToID(name), texture);
}

Vector2 Material::GetMainTextureOffset()
{
    return GetTextureOffsetByName(MainTextureProperty());
}

Vector2 Material::GetTextureOffsetByName(System::String* name)
{
    Vector4f scaleAndOffset(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Material_Internal_GetTextureScaleAndOffset>(this, name, scaleAndOffset);
    // One engine call returns both pairs, with the scale in x and y and the offset in z and w. A
    // result of (2, 2, 0.5, 0.25) therefore returns (0.5, 0.25).
    return Vector2(scaleAndOffset.z, scaleAndOffset.w);
}

void Material::SetMainTextureOffset(Vector2 offset)
{
    SetTextureOffsetByName(MainTextureProperty(), offset);
}

void Material::SetTextureOffsetByName(System::String* name, Vector2 offset)
{
    // Only the offset is sent, so there is no need to read the scale first and write it back.
    Vector2f engineOffset = std::bit_cast<Vector2f>(offset);
    VortanCallInternal<Material_INTERNAL_CALL_SetTextureOffset>(this, name, engineOffset);
}

void Material::SetMatrixByName(System::String* name, Matrix4x4 value)
{
    SetMatrixById(Shader::PropertyToID(name), value);
}

void Material::SetMatrixById(int32_t nameID, Matrix4x4 value)
{
    // Matrices go through ToEngine, not a bit copy like the colours, so the mapping of elements is
    // decided in Matrix4x4.
    Matrix4x4f engineValue = value.ToEngine();
    VortanCallInternal<Material_INTERNAL_CALL_SetMatrix>(this, nameID, engineValue);
}

void Material::SetFloat(int32_t nameID, float value)
{
    VortanCallInternal<Material_SetFloat>(this, nameID, value);
}

void Material::SetFloatByName(System::String* name, float value)
{
    SetFloat(Shader::PropertyToID(name), value);
}

void Material::SetIntByName(System::String* name, int32_t value)
{
    // A float holds every integer exactly only up to 16777216 in magnitude. For example, 16777217
    // is stored as 16777216.
    SetFloat(Shader::PropertyToID(name), static_cast<float>(value));
}

void Material::SetBufferByName(System::String* name, ComputeBuffer* buffer)
{
    SetBufferImpl(Shader::PropertyToID(name), buffer);
}

void Material::SetBufferById(int32_t nameID, ComputeBuffer* buffer)
{
    SetBufferImpl(nameID, buffer);
}

void Material::SetBufferImpl(int32_t nameID, ComputeBuffer* buffer)
{
    VortanCallInternal<Material_SetBufferImpl>(this, nameID, buffer);
}

bool Material::HasProperty(int32_t nameID)
{
    return VortanCallInternal<Material_HasProperty>(this, nameID);
}

bool Material::HasPropertyByName(System::String* name)
{
    // A null name becomes id -1 in PropertyToID, and the engine is then asked about that id.
    return HasProperty(Shader::PropertyToID(name));
}
