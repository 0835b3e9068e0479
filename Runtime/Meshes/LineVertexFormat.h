#pragma once

// The vertex layout lines and trails write into dynamic chunks, and what their render nodes carry to
// the draw callbacks.
#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"

struct StaticMeshVertexFormat;

// Position (3 floats), colour (4 bytes), first texture coordinate (2 floats).
constexpr uint32_t kLineVertexStride = 24;

// Resolved at engine start-up (StaticMeshVertexFormat::ResolveAll); null format before that.
StaticMeshVertexFormat& GetLineVertexFormat();

// A line or trail node's part of a chunk of line vertices, written by its renderer for the frame.
// Nodes of one batch write into the chunk of the batch's first node.
struct DynamicChunkDrawData
{
    DynamicVBOChunkHandle chunk;
    uint32_t firstVertexByte = 0; // byte offset of its first vertex in the chunk
    uint32_t vertexCount = 0;
};
