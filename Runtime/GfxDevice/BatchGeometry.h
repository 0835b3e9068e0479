#pragma once

// Copying small meshes into one batch: indices rebased onto the batch's vertices, vertices
// transformed into the batch's single-stream layout. Used by the device's dynamic batcher
// (AddDynamicBatchMesh), the dynamic batch jobs of DrawMeshRenderNodes and the mesh code. Any thread;
// everything works on the memory handed in.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class Matrix4x4f;

// Per-mesh flags of a batched copy.
enum BatchVertexFlags : uint32_t
{
    kBatchRenormalizeNormals = 1, // the transform scales non-uniformly: normals and tangents are renormalised
};

// One mesh's vertices as a batch copies them, and the layout the batch writes. The source is the
// mesh's vertex block: each channel at stream offset + channel offset + vertex x stream stride; reads
// stay below dataSize. The emitted layout is one stream (every record's stream is 0) of the stride
// given to the batch: a channel present there but not in the source gets its default value (colour
// white, normal (0, 0, 1), tangent (1, 0, 0, 1), others 0); a channel absent there is not written.
struct DynamicBatchVertexSource
{
    const uint8_t* data;
    size_t dataSize;
    const ChannelInfo* channels; // eight records
    uint32_t streamOffsets[kVertexStreamCount];
    uint32_t streamStrides[kVertexStreamCount];
    uint32_t vertexCount;
    const ChannelInfo* emittedChannels; // eight records
};

// The three channels the batch transforms must be 32-bit floats; the texture coordinates must add
// up to whole words so the packed copy stays aligned.
bool IsVertexLayoutBatchable(const VertexChannelLayout& layout);

// Writes n source indices rebased by (baseVertex - firstVertex) and returns how many it wrote. With
// strip set and baseVertex > 0 it first joins the previous strip with two indices (the last index
// written, the first new one); after an odd count it repeats the last index so the next strip keeps
// its winding. The destination holds n + 3 indices. Indices that would leave 16 bits are written
// as the base vertex (degenerate) - callers check with AreBatchIndicesInRange first. A writer that
// starts inside a batch in memory of its own passes the previous writer's last index as joinIndex.
uint32_t AppendBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t n, uint32_t firstVertex,
                            uint32_t baseVertex, bool strip, int32_t joinIndex = -1);
// Indices AppendBatchIndices writes for n indices at baseVertex.
uint32_t BatchStripIndexCount(uint32_t n, uint32_t baseVertex, bool strip);
// Whether every index lies in [firstVertex, firstVertex + vertexCount) and the rebased indices stay
// below 0x10000 when the mesh's vertices start at baseVertex.
bool AreBatchIndicesInRange(const uint16_t* indices, uint32_t n, uint32_t firstVertex, uint32_t vertexCount,
                            uint64_t baseVertex);
// Indices a list of n indices of the topology takes in a batch: quads 6 per 4, strips n (the
// connectors are counted by the caller).
uint32_t BatchIndexCountOf(int topology, uint32_t n);
// Quads a, b, c, d become a, b, c, a, c, d; returns the indices written (6 per whole quad).
uint32_t ConvertQuadIndicesToTriangles(uint16_t* destination, const uint16_t* source, uint32_t n);

// Copies vertexCount vertices from firstVertex into destination (stride bytes each, emitted layout),
// the position transformed by matrix, normal and tangent by its 3x3 part (renormalised with
// kBatchRenormalizeNormals). False, with nothing written, when the vertices, a channel or a
// destination record lies outside its block, or a transformed channel is not 32-bit float.
bool AppendBatchVertices(uint8_t* destination, uint32_t stride, const Matrix4x4f& matrix,
                         const DynamicBatchVertexSource& source, uint32_t firstVertex, uint32_t vertexCount,
                         uint32_t flags);

// The mesh code's batched copy into the packed records of its combined meshes: position (12 bytes),
// the normal (12) with flag bit 1, colour (4), first texture coordinate (8), the tangent (16) with
// flag bits 1 and 7; a record is 24, 36 or 52 bytes. source holds vertexCount records of the same
// layout, stride bytes apart. Position, normal and tangent are transformed by matrix, the rest
// copied. Indices are copied with indexOffset added. Advances both cursors.
void AppendMeshForBatching(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelFlags, const uint8_t* source,
                           const Matrix4x4f& matrix, int vertexCount, const uint16_t* indices, int indexCount, int stride,
                           int indexOffset);
// Bytes of one AppendMeshForBatching record for the channel flags.
uint32_t BatchRecordSize(uint32_t channelFlags);
