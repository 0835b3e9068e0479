#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class GfxDevice;

// Property value kinds, in the order of their index ranges in every sheet.
enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

// Descriptor word of a property: value offset, array size, flags.
constexpr uint32_t kShaderPropOffsetMask = 0x000FFFFFu;
constexpr int kShaderPropArraySizeShift = 20;
constexpr uint32_t kShaderPropArraySizeMask = 0x3FFu;
constexpr uint32_t kShaderPropGammaFlag = 1u << 30;
constexpr uint32_t kShaderPropCompanionFlag = 1u << 31;
constexpr int kShaderPropMaxArraySize = 1023;
constexpr uint32_t kShaderPropMaxValueBytes = kShaderPropOffsetMask; // offsets are 20 bits

// Flags of the value setters.
enum ShaderPropSetFlags : uint32_t
{
    kShaderPropSetGammaColor = 1u << 0, // the value is a gamma-space colour
    kShaderPropSetSkipLookup = 1u << 1, // the caller knows the name is new: always add
};

// The 32-byte value of a texture property (little-endian; part of the stream form).
struct ShaderTextureEntry
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t declaredDimension = 1; // 1: any dimension accepted
    int32_t textureFlag = 0;
    int32_t defaultTextureName = -1; // FastPropertyName of the declared default texture
    // Vector-range indices (relative to the range's start) of the companions; -1 not yet known.
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrDecodeIndex = -1;
};
static_assert(sizeof(ShaderTextureEntry) == 32, "texture entries are 32 bytes in sheets and streams");

// A shader's texture declaration: the default texture's name and the declared dimension.
struct ShaderTextureDefaultInfo
{
    const char* defaultTextureName = nullptr;
    int32_t declaredDimension = 1;
};

// A texture as a sheet binds it.
struct ShaderTextureBinding
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t textureFlag = 0;
    Vector4f texelSize = Vector4f(1, 1, 1, 1);
    Vector4f hdrDecode = Vector4f(1, 1, 0, 0);
};

// The result of adding a property.
struct ShaderPropertySlot
{
    int32_t index = -1;  // property index; -1 when the value buffer is full
    int32_t offset = -1; // byte offset of the value
};

// Typed shader property values keyed by FastPropertyName: each kind one contiguous index range, all
// values in one byte buffer (offsets follow insertion order). Shared with render threads by its
// reference count and copy on write; one writer at a time, no lock.
class ShaderPropertySheet : public ThreadSharedObject
{
public:
    explicit ShaderPropertySheet(MemoryLabel label);
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override = default;
    virtual bool HasPendingProperties() const { return false; }
    // Only a dynamic sheet carries values of the device's built-in parameters.
    virtual bool HasBuiltinParameters() const { return false; }

    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReserveProperties(size_t count);
    void ReserveValueBytes(size_t bytes);
    // Stores and returns the full hash (MurmurHash2A chain over names, descriptors, values); the
    // layout hash covers names and descriptors only. Both 0 for an empty sheet.
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    bool HasProperty(FastPropertyName name) const;

    // Appends a property at the end of its kind's range; the value bytes are left uninitialised. A
    // value that would not fit the 20-bit offsets is refused with an error (index -1).
    ShaderPropertySlot AddProperty(FastPropertyName name, ShaderPropertyKind kind, uint32_t byteSize, uint32_t arraySize,
                                   uint32_t descriptorFlags);

    // Byte offset of the value, or -1; each searches its kind's range only.
    int32_t FindFloat(FastPropertyName name) const { return FindOffset(name, kShaderPropFloat); }
    int32_t FindVector(FastPropertyName name) const { return FindOffset(name, kShaderPropVector); }
    int32_t FindMatrix(FastPropertyName name) const { return FindOffset(name, kShaderPropMatrix); }
    int32_t FindTexture(FastPropertyName name) const { return FindOffset(name, kShaderPropTexture); }
    int32_t FindBuffer(FastPropertyName name) const { return FindOffset(name, kShaderPropBuffer); }
    int32_t FindPropertyIndex(FastPropertyName name, ShaderPropertyKind kind) const;
    int32_t FindOffset(FastPropertyName name, ShaderPropertyKind kind) const;

    void SetFloat(FastPropertyName name, uint32_t flags, float value);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    void SetBuffer(FastPropertyName name, int32_t bufferId, uint32_t flags);
    void SetVectorComponent(FastPropertyName name, int component, const Vector4f& initial, uint32_t flags, float value);
    // Values in the space they were given in (gamma colours converted back).
    float GetFloatAt(int32_t index) const;
    Vector4f GetVectorAt(int32_t index) const;
    Matrix4x4f GetMatrixAt(int32_t index) const;

    // Arrays: at most 1023 elements; an existing property is never grown (writes are cut with a
    // warning). elementSize must be the kind's element size. values null writes zeros.
    int32_t SetArrayProperty(FastPropertyName name, ShaderPropertyKind kind, const void* values, uint32_t elementSize,
                             uint32_t count);
    ShaderPropertySlot AddArrayProperty(FastPropertyName name, ShaderPropertyKind kind, uint32_t count);
    // First element and array size; (null, 0) for a plain value or an index outside the sheet.
    const void* GetArrayAt(int32_t index, uint32_t& arraySize) const;
    void CopyVectorFrom(const ShaderPropertySheet& source, int32_t sourceIndex);

    // Textures and their "_ST", "_TexelSize" and "_HDR" companion vectors.
    int32_t AddTextureProperty(FastPropertyName name, const ShaderTextureDefaultInfo* defaultInfo);
    int32_t GetOrAddTextureProperty(FastPropertyName name);
    void SetTextureID(FastPropertyName name, uint32_t textureID, int32_t dimension, int32_t textureFlag);
    void SetTextureFromID2D(FastPropertyName name, uint32_t textureID, int width, int height, float texelX, float texelY);
    void SetTextureWithInfo(FastPropertyName name, const ShaderTextureBinding* binding);
    void SetTextureEntry(FastPropertyName name, const ShaderTextureEntry& entry);
    void SetTextureScaleOffsetOnly(FastPropertyName name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetTextureHDRDecode(FastPropertyName name, const Vector4f& decode);
    // The companion's value; (1, 1, 0, 0) for -1.
    Vector4f GetCompanionVector(int32_t relativeIndex) const;
    const ShaderTextureEntry* GetTextureEntryAt(int32_t offset) const;
    void CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source);

    // Stream form for the threaded device: bounds, names, descriptors, values, hash, layout hash.
    size_t ComputeSerializedSize() const;
    void WriteSerialized(uint8_t* destination) const;
    // The sheet then refers to the stream memory (not owned). False, and an empty sheet, when the
    // bytes do not form a consistent sheet.
    bool ReadSerialized(const uint8_t* source, size_t byteCount);

    // Raw access for the device and lookups.
    int32_t GetKindBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int32_t GetKindEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    int32_t GetPropertyCount() const { return m_Bounds[kShaderPropKindCount]; }
    FastPropertyName GetNameAt(int32_t index) const { return FastPropertyName(m_Names[static_cast<size_t>(index)]); }
    uint32_t GetDescriptorAt(int32_t index) const { return m_Descriptors[static_cast<size_t>(index)]; }
    const uint8_t* GetValueData() const { return m_Values.data(); }
    // For the owner filling arrays it added (instance sheets), before the sheet is shared.
    uint8_t* GetWritableValueData() { return m_Values.data(); }
    size_t GetValueSize() const { return m_Values.size(); }
    const void* GetValueAt(int32_t index) const { return m_Values.data() + (GetDescriptorAt(index) & kShaderPropOffsetMask); }
    uint8_t GetFlagByte() const { return m_Flag; }

protected:
    void InsertProperty(int32_t index, FastPropertyName name, uint32_t descriptor);
    void WriteCompanion(int32_t textureOffset, int32_t ShaderTextureEntry::*slot, FastPropertyName texture,
                        const char* suffix, const Vector4f& value);
    ShaderTextureEntry* TextureEntry(int32_t offset) { return reinterpret_cast<ShaderTextureEntry*>(m_Values.data() + offset); }
    // Stores the texture; a dimension the property does not declare (unless it takes any) logs an
    // error naming both dimensions and the property, and the texture is stored all the same.
    void AssignTextureEntry(int32_t offset, uint32_t textureID, int32_t dimension, int32_t textureFlag, FastPropertyName name);
    void WriteScaleOffset(int32_t offset, FastPropertyName name, float sx, float sy, float ox, float oy);
    int32_t SetVectorInternal(FastPropertyName name, const Vector4f& value, uint32_t flags);

    int32_t m_Bounds[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    MemoryLabel m_SheetLabel;
    uint8_t m_Flag = 1;
};

// The tag of a vector built-in's id in a dynamic sheet: the tag plus the built-in's index.
constexpr int32_t kBuiltinVectorParamTag = 0x40000000;

// A sheet renderers append to cheaply: values go to the value buffer at once, names and
// descriptors to a pending list, sorted into the kind ranges by FlushPendingProperties. It can also
// carry values of the device's built-in vectors (a renderer's SH, for example): they live in the same
// value buffer and ApplyBuiltinParameters copies them to the device. Private to the thread that
// builds it; made on the stack or in temporary memory.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemoryLabel label) : ShaderPropertySheet(label), m_Pending(label), m_Builtins(label) {}
    bool HasPendingProperties() const override { return !m_Pending.empty(); }
    bool HasBuiltinParameters() const override { return !m_Builtins.empty(); }

    // Sets (or overwrites) the value of built-in vector builtinIndex; an index outside the device's
    // table is ignored.
    void SetBuiltinVector(int builtinIndex, const Vector4f& value);
    bool GetBuiltinVector(int builtinIndex, Vector4f& out) const;
    // Writes every built-in value into the device's built-in store.
    void ApplyBuiltinParameters(GfxDevice& device) const;

    // Appends a float, vector or matrix value without sorting it into its range yet.
    void AppendPending(FastPropertyName name, ShaderPropertyKind kind, const void* value);
    void FlushPendingProperties();

private:
    struct Pending
    {
        int32_t kind;
        int32_t name;
        uint32_t descriptor;
    };
    static_assert(sizeof(Pending) == 12, "pending records are 12 bytes");
    bool HoldsValueAt(int32_t offset) const
    {
        return offset >= 0 && static_cast<size_t>(offset) + sizeof(Vector4f) <= m_Values.size();
    }
    // One built-in value: its kind (vector), its tagged id and where the value sits.
    struct BuiltinEntry
    {
        int32_t kind;
        int32_t builtinID;
        int32_t offset;
    };
    dynamic_array<Pending> m_Pending;
    dynamic_array<BuiltinEntry> m_Builtins;
};

// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray" for dimension codes 0-6.
const char* GetTextureDimensionName(int32_t dimension);

// Colour-space conversions of gamma colour components.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
