#pragma once

#include <cstdint>

// One draw of a device's DrawBuffers call.
struct DrawBuffersRange
{
    uint32_t topology;       // GfxPrimitiveType
    uint32_t firstIndexByte; // byte offset into the index buffer
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount;  // 0 counts as 1
    uint32_t baseInstance;
};
