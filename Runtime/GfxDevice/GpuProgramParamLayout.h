#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatch.h"

class GfxDevice;
class ShaderPropertySheet;

// Data types of value parameters.
enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamUInt = 5,
};

// Flag bits of a value parameter.
enum : uint8_t
{
    kParamFlagMatrix = 1,
    kParamFlagVec4Array = 2, // a matrix the program declares as an array of vec4 rows
};

struct ValueParameter
{
    int32_t nameID;
    int32_t index;     // the back-end's location or byte offset
    int32_t arraySize; // 0: not an array
    int32_t dataType;  // ShaderParamType
    uint8_t rowCount;
    uint8_t columnCount;
    uint8_t flags;

    bool IsMatrix() const { return (flags & kParamFlagMatrix) != 0; }
    uint32_t Count() const { return arraySize > 1 ? static_cast<uint32_t>(arraySize) : 1u; }
    // Bytes of one element in a parameter stream.
    uint32_t StreamElementSize() const { return IsMatrix() ? 64u : columnCount == 1 ? 4u : 16u; }
};

struct BufferParameter
{
    int32_t nameID;
    int32_t index;
    int32_t value1;
    int32_t value2;
};

// How a constant buffer gets its values.
enum ConstantBufferBindingMode : int32_t
{
    kCBWrittenWithLayout = 0,
    kCBInstancing = 1,   // per-draw instancing values
    kCBDeviceBound = 2,  // the device binds it by itself
};

struct ConstantBufferParameter
{
    int32_t nameID = -1;
    dynamic_array<ValueParameter> params;
    int32_t size = 0;
    int32_t bindIndex = 0;
    int32_t bindingMode = kCBWrittenWithLayout;
    int32_t scalarCount = 0, vectorCount = 0, matrixCount = 0;
};

// Where a program takes one of the six per-object matrices (index -1: it does not).
struct BuiltinMatrixSlot
{
    int32_t index = -1;
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    uint32_t constantBufferRef = 0; // low 16 bits of the buffer's name id | low 16 bits of its size << 16; 0 top level
    uint64_t reserved = 0;
    uint8_t isVec4Array = 0;
};
constexpr int kBuiltinMatrixSlotCount = 6;

// The uniform shadow copy a GLES program keeps: per value parameter (top level, then each constant
// buffer's) its offset into values, sized as the parameter stream writes it (1 float per scalar
// element, 4 per vector element, 16 per matrix), all starting as quiet NaN so the first write sends.
struct UniformValueCache
{
    dynamic_array<uint32_t> offsets;
    dynamic_array<float> values;
};

// Every value, constant buffer, texture and buffer one program reads, with the property names that
// feed them. Built while the program is made, read-only afterwards.
class GpuProgramParamLayout
{
public:
    // Scoped to the layout: the stored shader form has records of the same names.
    struct TextureParameter
    {
        int32_t nameID;
        int32_t index; // binding unit
        int32_t samplerIndex;
        int32_t dimension;
    };
    struct UAVParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t value;
    };

    GpuProgramParamLayout();

    // Adders intern the name; with nameList, the id goes into that sorted list unless it is built-in.
    void AddVectorParam(const char* name, int index, int arraySize, int dataType, int columnCount, int constantBuffer,
                        std::vector<int32_t>* nameList);
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
                        int constantBuffer, std::vector<int32_t>* nameList, uint8_t extraFlags = 0);
    // A per-object built-in matrix name fills its slot instead of adding a parameter.
    void AddValueParam(const char* name, int index, int arraySize, int dataType, int rowCount, int columnCount,
                       int constantBuffer, std::vector<int32_t>* nameList, uint8_t flags);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dimension, std::vector<int32_t>* nameList);
    void AddUAVParam(const char* name, int index, int value, std::vector<int32_t>* nameList);
    void AddBufferParam(const char* name, int index, std::vector<int32_t>* nameList, int value1, int value2);
    // Returns the buffer's position.
    int AddConstantBuffer(const char* name, int size, int bindIndex, int bindingMode);

    // Sorts the parameters, counts their kinds and sizes the stream block. Call once after the adders.
    void ComputeValueBufferSize();

    // Appends this program's parameter block: values from local, then global, then the device's
    // built-ins, else zero / the default texture. usedDefaultTexture (when given) turns true when a
    // texture fell back to its default. patches (while a display list records): every value from
    // the global sheet, a built-in or a default, and every texture from the global sheet or a
    // built-in, leaves a patch at its stream position; a defaulted texture counts as unpatchable.
    void WriteValues(const ShaderPropertySheet& local, const ShaderPropertySheet& global, dynamic_array<uint8_t>& stream,
                     bool* usedDefaultTexture, DisplayListPatches* patches = nullptr) const;
    // Appends a block holding only what the sheet has.
    void WriteValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const;

    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }

    int32_t m_ScalarCount = 0, m_VectorCount = 0, m_MatrixCount = 0;
    int32_t m_ValueBufferSize = 0;
    dynamic_array<ValueParameter> m_ValueParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    dynamic_array<BufferParameter> m_BufferParams;
    std::vector<ConstantBufferParameter> m_ConstantBuffers;
    dynamic_array<int32_t> m_BackEndArray;
    std::vector<int32_t> m_BackEndWords;
    BuiltinMatrixSlot m_BuiltinMatrices[kBuiltinMatrixSlotCount];
};

// Prepares the shadow copy of the layout's uniform values.
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParamLayout& layout);

// Reads a texture-binding block (count, then 12-byte bindings), hands the bindings to the device's
// SetTextures and returns the position after them.
const uint8_t* ApplyTextureParamsFromBuffer(const uint8_t* position, GfxDevice& device, int stage);

// Block words.
constexpr uint32_t kParamListEnd = 0xFFFFu;
constexpr uint32_t kParamBlockEnd = 0xFFFFFFFFu;
