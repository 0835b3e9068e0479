#pragma once

// A mesh on the device: its index and vertex buffers (SharedMeshRenderingData), the real uploader
// behind Mesh::UploadToGfxDevice, the per-draw stream assembly (MeshBuffers) with the device's
// default-channel streams, draw ranges, the record a render node carries to a render job
// (MeshRenderData) and the bone-weight buffers.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/VertexData.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;
class SharedMeshData;
class SharedGfxBuffer;
class SharedReferenceBatch;
class VertexDeclaration;
class GfxBuffer;

// The device copy of a mesh. Copied before a write while somebody else holds it; the copy takes over
// the buffer pointers, so a render job keeps drawing with the buffers it captured. Destroying it
// deletes no buffer: only the upload and Mesh::UnloadFromGfxDevice do.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData();
    SharedMeshRenderingData(const SharedMeshRenderingData& other);

    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    GfxBuffer* indexBuffer = nullptr;
    Stream streams[kVertexStreamCount];
    MeshVertexFormat* vertexFormat = nullptr;
};

// The streams, index buffer and declaration of one draw.
struct MeshBuffers
{
    static constexpr int kMaxStreams = 4;

    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxStreams] = {};
    VertexDeclaration* vertexDeclaration = nullptr;

    // False (nothing added) when the list is full.
    bool AppendStream(GfxBuffer* buffer, uint32_t stride);
};

// Adds the device's constant-data streams for requested channels the mesh lacks (at most one per
// kind, in first-need order, matching the declaration's stream numbers).
void AddDefaultChannelStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                              uint32_t availableChannels);

// Appends the triangle-list forms of the strip and quads submeshes to indices (16-bit) and records
// where each went in its submesh. Returns whether any submesh needed one.
struct SubMesh;

// The draw range of a submesh: a quads submesh draws its triangle-list form unless tessellating; a
// strip only when tessellating.
DrawBuffersRange DrawRangeOf(const SubMesh& sub, bool tessellationActive);
bool AppendTriangleListForms(dynamic_array<uint16_t>& indices, SubMesh* subMeshes, size_t subMeshCount);

// One mesh render node's references, taken for the frame and released after its jobs.
struct MeshRenderData
{
    SharedMeshData* sharedData = nullptr;
    SharedMeshData* additionalSharedData = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;
    SharedGfxBuffer* deformedVertexBuffer = nullptr;
    SharedGfxBuffer* secondExtraBuffer = nullptr;
    // Captured at Init: the submeshes and channels of the meshes.
    uint32_t availableChannels = 0;
    uint32_t additionalChannels = 0;
    uint32_t vertexCount = 0;

    // With a batch, the meshes' shared and device data are referenced through it (a node job's).
    static void Init(MeshRenderData& record, Mesh& mesh, Mesh* additional, int32_t rendererInstanceID,
                     SharedGfxBuffer* deformed, SharedGfxBuffer* secondExtra, SharedReferenceBatch* references = nullptr);
    static void Release(MeshRenderData& record);
    static bool GetVertexBufferStreams(const MeshRenderData& record, uint32_t requestedChannels, MeshBuffers& out,
                                       bool appendOnly, bool useSecondExtra);
    // The streams, then the draw range of the submesh (clamped to the last one); false when the mesh
    // has nothing to draw or no submesh.
    static bool GetDrawRange(const MeshRenderData& record, uint32_t requestedChannels, int subMesh, MeshBuffers& out,
                             DrawBuffersRange& range, bool appendOnly);
};

// Whether the device's bound programs use a tessellation stage (hull or domain).
bool IsTessellationActive();
