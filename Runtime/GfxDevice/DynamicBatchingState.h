#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class VertexDeclaration;

// The base device's state of its main-thread dynamic batcher (slots 67-69) and the dynamic chunk of
// the geometry job set scheduled last. Made with the device, device thread only.
struct DynamicBatchingState
{
    // The chunk of the current dynamic geometry jobs (chunk id invalid when none).
    DynamicVBOChunkHandle jobChunk;

    uint8_t active = 0;
    int64_t startTicks = 0;
    ChannelAssigns channels;
    uint32_t availableChannels = 0;
    uint64_t maxVertices = 0;
    uint64_t maxIndices = 0;
    uint64_t indicesWritten = 0;
    uint64_t verticesWritten = 0;
    uint64_t meshesAdded = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t stride = 0;
    VertexDeclaration* declaration = nullptr;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
};
