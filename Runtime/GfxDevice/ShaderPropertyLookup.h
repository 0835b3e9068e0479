#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// Where a lookup found its value: kind in the high 32 bits, index in the low 32 bits.
enum ShaderPropertyLocation : uint32_t
{
    kShaderLocationMaterial = 0, // index: position in the kind's range (textures: the entry's byte offset)
    kShaderLocationContext = 1,  // same indexing in the context (global) sheet
    kShaderLocationBuiltin = 2,  // index: built-in index
    kShaderLocationNone = 3,     // the id was -1
    kShaderLocationDefault = 4,  // not found: the default
};
constexpr uint64_t kShaderLocationStart = 0x4FFFFFFFFull;
constexpr uint64_t MakeShaderLocation(uint32_t kind, uint32_t index)
{
    return (uint64_t(kind) << 32) | index;
}

// A value and its element count; the pointer stays valid while the sheets and device live.
template <class T>
struct ShaderValueRef
{
    const T* value;
    uint32_t count;
};

// Material sheet first, then the context sheet, then the device's built-in values (read from the
// current device when one is present), then 0 / (0,0,0,0) / identity. A tagged id is read only from
// the built-in table its tag names, within that table's range; any other tagged id gives the
// default. Any thread (reads only).
ShaderValueRef<float> LookupShaderFloat(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                        FastPropertyName name, uint64_t& location);
ShaderValueRef<Vector4f> LookupShaderVector(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                            FastPropertyName name, uint64_t& location);
ShaderValueRef<Matrix4x4f> LookupShaderMatrix(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                              FastPropertyName name, uint64_t& location);

// The material's, then the context's entry with a texture bound; otherwise an all-zero entry.
const ShaderTextureEntry* LookupShaderTexture(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                                              FastPropertyName name, uint64_t& location);
// As above, but only textures of the dimension (1: any), falling back to the built-in texture named
// by the entry's declared default and at last to the default entry of that dimension.
const ShaderTextureEntry* LookupShaderTextureOfDimension(const ShaderPropertySheet& material,
                                                         const ShaderPropertySheet& context, FastPropertyName name,
                                                         int dimension, uint64_t& location);
// The device's built-in texture of a tagged texture id when it is bound and of the dimension (1: any);
// null otherwise (also for ids of other tables or outside the table).
const ShaderTextureEntry* LookupBuiltinTexture(FastPropertyName name, int dimension);

struct TextureBindingRecord
{
    int32_t bindingIndex;
    int32_t samplerIndex;
    uint32_t textureID;
};
// The default texture of a dimension, installed by the textures subsystem (0 while none is).
using DefaultTextureIDFunc = uint32_t (*)(int dimension);
void SetDefaultTextureIDFunc(DefaultTextureIDFunc func);
void MakeTextureBindingRecord(const ShaderTextureEntry& value, int bindingIndex, int samplerIndex,
                              TextureBindingRecord& out);
