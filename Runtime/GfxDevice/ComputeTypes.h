#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"

// The records compute programs and GPU skinning pass through the device interface. The shader side
// keeps them per kernel; the back-end fills them by reflection and reads them when binding.

// A back-end's compute program. The GLES device holds the GL program name; only the device that made
// it reads or destroys it.
class ComputeProgram
{
public:
    explicit ComputeProgram(uint32_t name) : nativeName(name) {}
    uint32_t nativeName;
};

// Creation flags of a compute buffer (the bits the GLES device reads).
enum ComputeBufferFlags : uint32_t
{
    kComputeBufferAppend = 1u << 1,
    kComputeBufferCounter = 1u << 2,
    kComputeBufferIndirectArgs = 1u << 8,
};

// A value the kernel reads outside constant buffers; set with SetComputeUniform.
struct ComputeUniformDesc
{
    int32_t nameID = -1;
    int32_t location = -1;
    int32_t arraySize = 0; // 0 or 1: one element
    int32_t baseType = 0;  // 0 float, 1 int, anything else unsigned
    int32_t rows = 1;
    int32_t columns = 1;
};

// Every kernel entry begins with the property name id; bindIndex -1 until the caller assigns one.
struct ComputeConstantBufferEntry
{
    int32_t nameID;
    int32_t bindIndex;
};
struct ComputeTextureEntry
{
    int32_t nameID;
    int32_t bindIndex;
    int32_t unit;
    int32_t sampler;
    int32_t dimension;
};
// An image the kernel writes; samplerUnit and samplerKind form its sampler record (kind 4: none).
struct ComputeRandomWriteEntry
{
    int32_t nameID;
    int32_t bindIndex;
    int32_t unit;
    int32_t samplerUnit;
    int32_t samplerKind;
};
struct ComputeBufferEntry
{
    int32_t nameID;
    int32_t bindIndex;
    int32_t binding;
};

// What one kernel reads and writes, and its thread-group size.
struct ComputeKernelResources
{
    std::vector<ComputeConstantBufferEntry> constantBuffers;
    std::vector<ComputeTextureEntry> textures;
    std::vector<ComputeRandomWriteEntry> randomWrites;
    std::vector<ComputeBufferEntry> buffers;
    int32_t threadGroupSize[3] = {0, 0, 0};
};

// Shared by the kernels of one compute shader: each constant buffer once, with its parameters.
struct ComputeConstantBufferList
{
    std::vector<ConstantBufferParameter> buffers;
};
struct ComputeUniformList
{
    std::vector<ComputeUniformDesc> uniforms;
};

// A counter binding: the atomic-counter binding point in the low 32 bits, the byte offset in the shared
// counter buffer in the high 32 bits; -1 none.
constexpr int64_t kNoCounterBinding = -1;
constexpr int64_t MakeCounterBinding(int32_t binding, uint32_t offset)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(binding)) | (static_cast<uint64_t>(offset) << 32));
}

// What a dispatch binds (UpdateComputeResources).
struct ComputeTextureBinding
{
    TextureID texture;
    int32_t unit;
    int32_t samplerKind; // 0-3 the device's sampler objects, 4 none
};
struct ComputeBufferBinding
{
    ComputeBufferID buffer;
    int32_t binding;
    int64_t counterBinding = kNoCounterBinding;
};
// target < 0: the texture id in id, as an image at unit (target & 0x7FFFFFFF); otherwise the compute
// buffer id in id, writable at binding target.
struct ComputeRandomWriteBinding
{
    int32_t target;
    uint32_t id;
    int64_t counterBinding = kNoCounterBinding;
};
constexpr int32_t kComputeImageTarget = static_cast<int32_t>(0x80000000u);

struct ComputeResourceBindings
{
    const ComputeTextureBinding* textures = nullptr;
    int textureCount = 0;
    const ComputeBufferBinding* buffers = nullptr;
    int bufferCount = 0;
    const ComputeRandomWriteBinding* randomWrites = nullptr;
    int randomWriteCount = 0;
};

// Bone matrices of one skinned mesh as the device keeps them for GPU skinning.
class GPUSkinPoseBuffer
{
public:
    virtual ~GPUSkinPoseBuffer() = default;
    virtual uint32_t GetBoneCapacity() const = 0;
};

// Channel-mask bits of GPU skinning: what the destination receives.
enum GPUSkinningChannels : uint32_t
{
    kGPUSkinPosition = 1u << 0,
    kGPUSkinNormal = 1u << 1,
    kGPUSkinTangent = 1u << 7,
};

// One skinning job: vertexCount source vertices (position float x3, then normal float x3 and tangent
// float x4 when the mask asks for them, sourceStride bytes apart) and their bone records (a uint32 index;
// two floats and two uint32 indices; or four of each) into the destination in the same layout, packed.
// lastInBatch runs every job queued so far.
struct GPUSkinningInfo
{
    GfxBuffer* sourceBuffer = nullptr;
    uint32_t sourceStride = 0;
    GfxBuffer* boneBuffer = nullptr;
    GfxBuffer* destinationBuffer = nullptr;
    uint32_t vertexCount = 0;
    int32_t bonesPerVertex = 1;
    uint32_t channelMask = kGPUSkinPosition;
    bool lastInBatch = true;
};
