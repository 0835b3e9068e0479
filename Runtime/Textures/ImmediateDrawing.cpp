/*
 * Issues draws straight to the current device, for meshes and for geometry without buffers. The
 * mesh calls funnel down: DrawMeshNow adds a transform type, DrawMeshNowWithType sets the world
 * matrix and picks the submeshes, DrawMeshSubset fetches the vertex streams, and
 * DrawMeshBuffersSubset resolves the index range and submits it. The procedural calls check the
 * device's capabilities first, then draw and update the frame counters themselves.
 */
#include "Runtime/Textures/ImmediateDrawing.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"

namespace
{
constexpr int kAllSubsets = -1;
} // namespace

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subset, Mesh* additional)
{
    MeshBuffers buffers;
    if (!mesh.GetVertexBufferStreams(buffers, channels.channelMask, additional, false))
        return;
    DrawMeshBuffersSubset(buffers, mesh, channels, subset);
}

void DrawMeshBuffersSubset(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels, int subset)
{
    const int count = mesh.GetSubMeshCount();
    // Without submeshes there is no range to ask for.
    if (count <= 0)
        return;
    const uint32_t last = static_cast<uint32_t>(count - 1);
    // The unsigned comparison handles both ends at once: with 3 submeshes, 7 becomes 2, and -1
    // turns into 4294967295 and also becomes 2.
    const int index = static_cast<int>(std::min(static_cast<uint32_t>(subset), last));
    const DrawBuffersRange range = mesh.GetSubMeshDrawRange(index, IsTessellationActive());
    if (range.indexCount == 0)
        return;
    GetGfxDevice().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                               channels);
}

void DrawMeshNowWithType(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& world, int subset, TransformType type)
{
    GfxDevice& device = GetGfxDevice();
    // The matrix is read before it is replaced, since the device holds just the current one; the
    // last line of the method puts it back for whatever draws next.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(world, type);
    // -1 has to be expanded here. Passed on as it is, it would be clamped to the last submesh and
    // the others would not be drawn.
    if (subset == kAllSubsets)
    {
        const int count = mesh.GetSubMeshCount();
        for (int i = 0; i < count; ++i)
            DrawMeshSubset(channels, mesh, i, nullptr);
    }
    else
    {
        DrawMeshSubset(channels, mesh, subset, nullptr);
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& world, int subset)
{
    DrawMeshNowWithType(channels, mesh, world, subset, kUniformScaleTransform);
}

void DrawTextMesh(const ChannelAssigns& channels, Mesh& mesh)
{
    DrawMeshSubset(channels, mesh, 0, nullptr);
}

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (vertexCount < 0 || instanceCount < 0)
    {
        ErrorString("Graphics.DrawProcedural with a negative vertex or instance count");
        return;
    }
    // Counts of 0 and 1 pass without instancing support; from 2 on the device must have it.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::Counters& counters = device.GetFrameStats().GetCounters();
    // The product is formed in 64 bits because two large ints would overflow a signed
    // multiplication; the counter then takes the low 32 bits. 100000 vertices x 50000 instances is
    // 5000000000, which is counted as 705032704.
    const uint32_t drawn = static_cast<uint32_t>(static_cast<uint64_t>(vertexCount) * static_cast<uint64_t>(instanceCount));
    counters.batches += 1;
    counters.drawCalls += 1;
    counters.triangles += drawn;
    counters.primitives += drawn;
    counters.vertices += drawn;
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentBuffer, uint32_t byteOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argumentBuffer, byteOffset);
    GfxDeviceStats::Counters& counters = device.GetFrameStats().GetCounters();
    counters.batches += 1;
    counters.drawCalls += 1;
    counters.triangles += 1;
    counters.primitives += 1;
    counters.vertices += 1;
}
