#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Compute program data: the kernel's source, then its thread-group size x, y, z as little-endian u32.
constexpr size_t kMetalThreadGroupSizeBytes = 12;
constexpr const char* kMetalKernelFunctionName = "computeMain";
// A compute buffer with a counter keeps it in its first bytes, before the data.
constexpr int64_t kMetalComputeCounterBytes = 4;

class MetalComputeProgram : public ComputeProgram
{
public:
    MetalComputeProgram() : ComputeProgram(0) {}
    MTLRef<MTLComputePipelineState> pipelineState;
    uint32_t threadGroupSize[3] = {1, 1, 1};
};

struct MetalComputeBuffer
{
    MTLRef<MTLBuffer> buffer;
    int64_t mappedOffset = -1;
    int64_t mappedSize = -1;
    int64_t counterOffset = 0;                // kMetalComputeCounterBytes with a counter
    MTLRef<MTLCommandBuffer> writer;          // the last command buffer that may write the data
    MTLRef<MTLCommandBuffer> counterUser;     // the last command buffer that used the counter
    bool pending = false;                     // a GPU write was encoded and not yet waited for
    // With a counter: the data alone at offset 0, as the render stages bind it (a uniform block cannot
    // start at byte 4). Every write to the data is written here too.
    MTLRef<MTLBuffer> stageView;
};

// The device's compute members: buffers by engine id, pipeline states by function (each function
// retained as its key's owner), the open encoder and what it runs.
struct MetalComputeState
{
    std::map<ComputeBufferID, MetalComputeBuffer> buffers;
    std::map<const MTLFunction*, std::pair<MTLRef<MTLFunction>, MTLRef<MTLComputePipelineState>>> pipelines;
    MTLRef<MTLComputeCommandEncoder> encoder;
    const MetalComputeProgram* activeProgram = nullptr;
    MTLComputePipelineState* currentPipeline = nullptr;
    std::vector<ComputeBufferID> writtenViews; // bound writable since the last dispatch, with a stage view
};
