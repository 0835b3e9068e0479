#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ComputeBuffer.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/Texture.h"

// Materials and shaders from scripts. Every by-name member turns the name into a property id through
// Shader.PropertyToID on each call; the by-id members let a caller look an id up once.
namespace TavixEngine
{
class Shader : public Object
{
    VORTAN_CLASS(Shader, Object)

public:
    // Null when no shader has the name.
    static Shader* Find(System::String* name);
    bool get_isSupported();
    // -1 for a null name.
    static int32_t PropertyToID(System::String* name);
};

class Material : public Object
{
    VORTAN_CLASS(Material, Object)

public:
    explicit Material(Shader* shader);
    explicit Material(Material* source);

    Shader* get_shader();
    void set_shader(Shader* shader);
    int32_t get_passCount();
    // False (after a logged error for a pass the shader does not have) when the pass was not applied.
    bool SetPass(int32_t pass);
    void EnableKeyword(System::String* keyword);
    void DisableKeyword(System::String* keyword);

    Color GetMainColor();
    void SetMainColor(Color value);
    Color GetColorByName(System::String* name);
    Color GetColorById(int32_t nameID);
    void SetColorByName(System::String* name, Color value);
    void SetColorById(int32_t nameID, Color value);
    // Vectors travel as colour properties: x, y, z, w become r, g, b, a.
    void SetVectorByName(System::String* name, Vector4 value);
    Texture* GetMainTexture();
    void SetMainTexture(Texture* texture);
    Texture* GetTexture(int32_t nameID);
    Texture* GetTextureByName(System::String* name);
    void SetTexture(int32_t nameID, Texture* texture);
    void SetTextureByName(System::String* name, Texture* texture);
    Vector2 GetMainTextureOffset();
    Vector2 GetTextureOffsetByName(System::String* name);
    void SetMainTextureOffset(Vector2 offset);
    void SetTextureOffsetByName(System::String* name, Vector2 offset);
    void SetMatrixByName(System::String* name, Matrix4x4 value);
    void SetMatrixById(int32_t nameID, Matrix4x4 value);
    void SetFloat(int32_t nameID, float value);
    void SetFloatByName(System::String* name, float value);
    // Integer properties are stored as floats.
    void SetIntByName(System::String* name, int32_t value);
    // A null or released buffer binds nothing (device handle 0).
    void SetBufferByName(System::String* name, ComputeBuffer* buffer);
    void SetBufferById(int32_t nameID, ComputeBuffer* buffer);
    void SetBufferImpl(int32_t nameID, ComputeBuffer* buffer);
    bool HasProperty(int32_t nameID);
    bool HasPropertyByName(System::String* name);
};
} // namespace TavixEngine
