#pragma once

// The stored form of a shader's parsed source: one record tree under SerializedShader. Every record
// offers its fields in one fixed order to each of the six binary back-ends; that order, the type
// names and the padding are the file format.
//   SerializedShader.cpp         the top record, properties, dependencies, shared field helpers
//   SerializedShaderPass.cpp     sub-shaders, passes, tag maps and render state
//   SerializedShaderProgram.cpp  programs, sub-programs, channels, parameters, the pass name table
// The records own their strings and arrays by value; they hold no object references.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/InlineArray.h"
#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderTags.h"

#define TAVIX_DECLARE_SHADER_RECORD(TypeName)                   \
    static const char* GetTypeString() { return TypeName; }     \
    template <class TransferFunction>                           \
    void Transfer(TransferFunction& transfer);

// Stage numbers of a pass's program array; stage 0 (compute) is never stored. The count is the
// device's kShaderStageCount: one constant, so both headers go into one source.
enum ShaderStage : int32_t
{
    kShaderStageCompute = 0,
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
};
static_assert(kShaderStageDomain + 1 == kShaderStageCount, "a pass holds one program per device shader stage");

// ---- properties and dependencies ---------------------------------------------------------------

struct SerializedTextureProperty
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedTextureProperty")
    core::string m_DefaultName;
    int32_t m_TexDim = 1;
};

// Property kinds of SerializedProperty::m_Type.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};
// m_Flags bit: a scalar or vector default is given in gamma space.
constexpr uint32_t kSerializedPropertyFlagGamma = 0x20;

struct SerializedProperty
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedProperty")
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;
};

struct SerializedProperties
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedProperties")
    std::vector<SerializedProperty> m_Props;
};

struct SerializedShaderDependency
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShaderDependency")
    core::string from; // role name
    core::string to;   // name of the shader that fills it
};

// ---- tags and render state ------------------------------------------------------------------------

// Stored as a "map" of tag-name string to tag-value string in byte order of the names; held as tag ids.
struct SerializedTagMap
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedTagMap")
    ShaderTagMap tags;
};

// A render-state number, or (with a property id) the material property that supplies it.
struct SerializedShaderFloatValue
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShaderFloatValue")
    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}
    float val = 0.0f;
    FastPropertyName name;
};

struct SerializedShaderVectorValue
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShaderVectorValue")
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
};

struct SerializedShaderRTBlendState
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShaderRTBlendState")
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend;
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha;
    SerializedShaderFloatValue blendOp;
    SerializedShaderFloatValue blendOpAlpha;
    SerializedShaderFloatValue colMask{15.0f};
};

struct SerializedStencilOp
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedStencilOp")
    SerializedShaderFloatValue pass, fail, zFail, comp;
};

// Version 2 stores one blend state per render target; version 1 stored one set of blend values.
constexpr int kSerializedShaderStateVersion = 2;
constexpr int kSerializedShaderStateVersionSingleBlend = 1;
constexpr int kMaxSerializedBlendTargets = 8;

struct SerializedShaderState
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShaderState")
    core::string m_Name;
    SerializedShaderRTBlendState rtBlend[kMaxSerializedBlendTargets];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
};

// ---- programs -------------------------------------------------------------------------------------

struct ShaderBindChannel
{
    TAVIX_DECLARE_SHADER_RECORD("ShaderBindChannel")
    int32_t source = -1; // stored as SInt8
    int32_t target = -1; // stored as SInt8
};

struct ParserBindChannels
{
    TAVIX_DECLARE_SHADER_RECORD("ParserBindChannels")
    // Binds source to target: the pair with that target takes the source, or a new pair is appended;
    // target -1 changes no pair. Bit `source` of m_SourceMap is set in every case.
    void Bind(int32_t source, int32_t target);

    InlineArray<ShaderBindChannel, 8> m_Channels;
    uint32_t m_SourceMap = 0;
};

// Parameters hold their name in memory only; the stored form names them by an index into the pass's
// m_NameIndices (-1: no name).
struct VectorParameter
{
    TAVIX_DECLARE_SHADER_RECORD("VectorParameter")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0; // stored as SInt8
    int8_t m_Dim = 0;
};

struct MatrixParameter
{
    TAVIX_DECLARE_SHADER_RECORD("MatrixParameter")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0; // stored as SInt8
    int8_t m_RowCount = 0;
};

struct TextureParameter
{
    TAVIX_DECLARE_SHADER_RECORD("TextureParameter")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    int32_t m_Dim = 0; // stored as SInt8
};

struct BufferBinding
{
    TAVIX_DECLARE_SHADER_RECORD("BufferBinding")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
};

struct ConstantBuffer
{
    TAVIX_DECLARE_SHADER_RECORD("ConstantBuffer")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams; // matrices before vectors, unlike the sub-program
    std::vector<VectorParameter> m_VectorParams;
    int32_t m_Size = 0;
};

struct UAVParameter
{
    TAVIX_DECLARE_SHADER_RECORD("UAVParameter")
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;
};

constexpr uint32_t kNoProgramBlobIndex = 0xFFFFFFFFu;
constexpr int kSerializedSubProgramVersion = 2;
// A variant of this tier or above runs on every tier.
constexpr int32_t kShaderHardwareTierAny = 3;

struct SerializedSubProgram
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedSubProgram")
    void AddConstantBuffer(const core::string& name, int32_t size);
    void AddVectorParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(const core::string& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, int32_t dim);
    void AddConstantBufferBinding(const core::string& name, int32_t index);
    void AddBufferParam(const core::string& name, int32_t index);
    void AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex);

    uint32_t m_BlobIndex = kNoProgramBlobIndex;
    ParserBindChannels m_Channels;
    InlineArray<uint16_t, 8> m_KeywordIndices;
    int32_t m_ShaderHardwareTier = kShaderHardwareTierAny; // stored as SInt8
    int32_t m_GpuProgramType = 0;                          // stored as SInt8
    // Room for 8 vector, 4 matrix and 4 texture parameters inside the record.
    InlineArray<VectorParameter, 8> m_VectorParams;
    InlineArray<MatrixParameter, 4> m_MatrixParams;
    InlineArray<TextureParameter, 4> m_TextureParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<UAVParameter> m_UAVParams;

    // Not stored: the keyword set (from m_KeywordIndices after reading) and the compiled code, which
    // only a parsed program-blob entry carries.
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<uint8_t> m_Code{MemoryLabel::Shader};
};

struct SerializedProgram
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedProgram")
    std::vector<SerializedSubProgram> m_SubPrograms;
};

// ---- sub-shaders and passes -------------------------------------------------------------------------

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

struct SerializedPass
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedPass")

    // Restores parameter names and keyword sets of the stages in m_ProgramMask from m_NameIndices;
    // the last step of every reading transfer.
    void RestoreNamesAfterRead();
    // Rebuilds m_NameIndices, every m_NameIndex and m_KeywordIndices from the names and keyword sets
    // (indices 0, 1, 2 ... in first use); the first step of writing.
    void BuildNameIndicesBeforeWrite();

    std::map<core::string, int32_t> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kShaderStageCount]; // indexed by ShaderStage; stage 0 never stored
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
};

struct SerializedSubShader
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedSubShader")
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
};

struct SerializedShader
{
    TAVIX_DECLARE_SHADER_RECORD("SerializedShader")
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;
};
