// Arbitrary mesh records drawn as a run of mesh render nodes through the batching decisions and the
// dynamic batch jobs, on a device whose buffers are CPU blocks of exactly the size asked for.
// Input: a flags byte (bit 0: the loop batches dynamically), the pass's channel mask, then one or
// two meshes (vertex count, a byte per channel for format, dimension and stream, the indices, up to
// three sub-meshes with their ranges and topologies, the vertex bytes) and up to twelve nodes
// (mesh, sub-mesh, static / no-batching / scale flags, mesh key, position). Missing bytes read as 0.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Fuzz/Common/CPUBufferGfxDevice.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
// Hands out the input front to back and never fails: once the data is used up, reads give zeros,
// so a short input still describes complete meshes and nodes. m_Position never passes m_Size,
// which keeps the subtraction in Bytes from wrapping.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint16_t Word()
    {
        // The low byte is read in its own statement because C++ leaves the order of the operands
        // of | open. Bytes 0x34, 0x12 give 0x1234.
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    void Bytes(uint8_t* out, size_t count)
    {
        const size_t available = m_Position < m_Size ? std::min(count, m_Size - m_Position) : 0;
        if (available > 0)
            std::memcpy(out, m_Data + m_Position, available);
        // The missing tail must be zeroed: ReadMesh passes an index buffer that was resized
        // without initialisation.
        if (count > available)
            std::memset(out + available, 0, count - available);
        m_Position += available;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

CPUBufferDevice* g_Device = nullptr;
int g_Frame = 0;

struct FuzzMesh
{
    SharedMeshData* shared = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    MeshRenderData record;
};

// Builds one mesh from the input and gives it device buffers. The order of the reads is the input
// format, so moving one changes the meaning of existing corpus files. The caller owns the result
// and hands it to ReleaseMesh.
void ReadMesh(Reader& in, FuzzMesh& mesh)
{
    mesh.shared = TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData);
    const uint32_t vertexCount = in.Word() % 400;
    ChannelFormatDimension formats[kVertexChannelCount] = {};
    uint32_t streamMasks[kVertexStreamCount] = {};
    uint32_t channels = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const uint8_t b = in.Byte();
        // The low three bits give the dimension and the top two the stream; the format takes all
        // bits above the dimension, stream bits included. For 0x4B the dimension is 3, the format
        // 9 % 5 = 4 and the stream 1. Low bits of 0 or 5 give dimension 0, which leaves the
        // channel out.
        formats[c] = ChannelFormatDimension{uint8_t((b >> 3) % 5), uint8_t((b & 7) % 5)};
        if (formats[c].dimension != 0)
        {
            channels |= 1u << c;
            streamMasks[(b >> 6) & 3] |= 1u << c;
        }
    }
    VertexData& vertices = mesh.shared->m_VertexData;
    // The layout has to be set first, since the allocation size is taken from it.
    vertices.UpdateStreams(vertexCount, channels, 0, streamMasks, formats);
    vertices.AllocateData(static_cast<uint32_t>(vertices.GetLayoutDataSize()));
    const uint32_t indexCount = in.Word() % 700;
    mesh.shared->m_IndexBuffer.resize_uninitialized(size_t(indexCount) * 2);
    in.Bytes(mesh.shared->m_IndexBuffer.data(), mesh.shared->m_IndexBuffer.size());
    const int subMeshes = 1 + in.Byte() % 3;
    mesh.shared->m_SubMeshes.clear(); // a new mesh holds one empty sub-mesh
    for (int s = 0; s < subMeshes; ++s)
    {
        SubMesh sub;
        // The ranges are not clamped to the mesh: firstByte can reach 65535 while the index buffer
        // holds at most 699 * 2 = 1398 bytes. The draw code has to cope with such records.
        sub.firstByte = in.Word();
        sub.indexCount = in.Word() % 700;
        sub.topology = in.Byte() % 5;
        sub.firstVertex = in.Word() % 512;
        sub.vertexCount = in.Word() % 512;
        mesh.shared->m_SubMeshes.push_back(sub);
    }
    if (vertices.GetDataPtr() != nullptr)
        in.Bytes(vertices.GetDataPtr(), vertices.GetDataSize());

    mesh.rendering = TAVIX_NEW(SharedMeshRenderingData, MemoryLabel::VertexData);
    mesh.rendering->indexBuffer = g_Device->CreateIndexBuffer();
    for (int k = 0; k < kVertexStreamCount; ++k)
    {
        // A stream without channels keeps a null buffer, which ReleaseMesh tests for.
        if (vertices.GetStream(k).channelMask == 0)
            continue;
        mesh.rendering->streams[k].buffer = g_Device->CreateVertexBuffer();
        mesh.rendering->streams[k].stride = vertices.GetStream(k).stride;
    }
    mesh.rendering->vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetChannels());
    // The record only points at the two objects, so they must outlive every draw that uses it.
    mesh.record.sharedData = mesh.shared;
    mesh.record.renderingData = mesh.rendering;
    mesh.record.availableChannels = vertices.GetChannelMask();
    mesh.record.vertexCount = vertices.GetVertexCount();

    // The answer is dropped; the call is there to run the check on arbitrary layouts.
    VertexChannelLayout layout;
    std::copy(vertices.GetChannels(), vertices.GetChannels() + kVertexChannelCount, layout.channels);
    (void)IsVertexLayoutBatchable(layout);
}

// The device buffers go first, because their pointers are held in the rendering data that is
// released after them.
void ReleaseMesh(FuzzMesh& mesh)
{
    g_Device->DeleteBuffer(mesh.rendering->indexBuffer);
    for (const SharedMeshRenderingData::Stream& stream : mesh.rendering->streams)
    {
        if (stream.buffer != nullptr)
            g_Device->DeleteBuffer(stream.buffer);
    }
    mesh.rendering->Release();
    mesh.shared->Release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    CreateJobSystem(2);
    // ReadMesh creates its buffers through g_Device, so it must exist before the first input. It
    // is kept for all inputs.
    g_Device = new CPUBufferDevice();
    SetGfxDevice(g_Device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    ShaderPassDrawInfo pass;
    // Channel 0 is always asked for, even when the input byte is 0.
    pass.channels.channelMask = in.Byte() | 1u;
    FuzzMesh meshes[2];
    // Bit 1 of the flags picks the count: 0 gives one mesh, 2 gives two.
    const int meshCount = 1 + (flags >> 1) % 2;
    for (int m = 0; m < meshCount; ++m)
        ReadMesh(in, meshes[m]);

    const int nodeCount = 1 + in.Byte() % 12;
    std::vector<RendererSnapshot> nodes(static_cast<size_t>(nodeCount));
    std::vector<RenderNodeEntry> entries(static_cast<size_t>(nodeCount));
    for (int n = 0; n < nodeCount; ++n)
    {
        RendererSnapshot& node = nodes[size_t(n)];
        node = RendererSnapshot{};
        FuzzMesh& mesh = meshes[in.Byte() % meshCount];
        // The sub-mesh is 0 to 3 while a mesh has one to three, so an entry can name one that its
        // mesh lacks.
        entries[size_t(n)] = RenderNodeEntry{uint32_t(n), uint32_t(in.Byte() % 4)};
        const uint8_t nodeFlags = in.Byte();
        node.flags = 1;
        node.extraData = &mesh.record;
        node.staticBatchInfo = (nodeFlags & 1) != 0 ? StaticBatchInfo{0, uint16_t(mesh.shared->m_SubMeshes.size())} : StaticBatchInfo{0, 0};
        node.batchFlags = (nodeFlags & 2) != 0 ? uint32_t(kRenderNodeNoBatching) : 0u;
        node.transformType = (nodeFlags & 4) != 0 ? uint32_t(kNonUniformScaleTransform) : 0u;
        // The key comes from the input and not from the mesh, so nodes of different meshes can
        // share a key and nodes of one mesh can differ.
        node.meshID = nodeFlags >> 4;
        node.worldMatrix.SetIdentity();
        // Moves the node along x only, from 0 to 2.55; a byte of 200 gives 2.0.
        node.worldMatrix.Get(0, 3) = float(in.Byte()) * 0.01f;
        node.singleDrawCallback = DrawMeshRenderNode;
    }
    // The frame argument alternates between 0 and 1 from one input to the next.
    g_Device->DynamicVBONewFrame(g_Frame++ & 1);
    const RenderNodeDrawContext context{nodes.data(), nodeCount, (flags & 1) != 0};
    DrawMeshRenderNodes(context, entries.data(), nodeCount, pass);
    // The device outlives the input, so its list of calls is emptied here. The meshes are released
    // only now, after the draw, because the nodes point into them.
    g_Device->calls.clear();
    for (int m = 0; m < meshCount; ++m)
        ReleaseMesh(meshes[m]);
    return 0;
}
