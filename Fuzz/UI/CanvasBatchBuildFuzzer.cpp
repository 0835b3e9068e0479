// A canvas's batch build over element records taken from the input, on a device whose buffers are CPU
// blocks of exactly the size asked for. Input: a flags byte (bit 0: world space, bit 1: vertex and index
// totals from the input rather than from the elements, bit 2: a second build into the same batch data),
// the mesh (vertex count, the positions and colours, the indices), then up to 24 elements: flags
// (marker, flat, culled, clipping, alpha-only texture), the material (none, live, gone), the texture,
// up to three sub-meshes with their ranges, the bounds, a matrix, colour and group alpha and a clip
// rectangle, floats taken raw (NaN and infinities included). Missing bytes read as 0.
// Checked: every sub-batch stays within 65535 vertices and, when the buffers hold everything, every index
// written points inside its sub-batch.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Common/CPUBufferGfxDevice.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuilding.h"

namespace
{
constexpr int kMaxElements = 24;
constexpr uint32_t kMaxVertices = 300;
constexpr uint32_t kMaxIndices = 600;
constexpr int32_t kGoneMaterial = 0x7FFFFF00;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint32_t Word()
    {
        const uint32_t low = Byte();
        return low | (uint32_t(Byte()) << 8);
    }
    float Float()
    {
        uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
        float value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    void Bytes(uint8_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = Byte();
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

void Require(bool condition)
{
    if (!condition)
        __builtin_trap(); // a sub-batch over the limit or an index outside its sub-batch
}

CPUBufferDevice* g_Device = nullptr;
Material* g_Material = nullptr;

SharedMeshData* ReadMesh(Reader& in)
{
    SharedMeshData* mesh = TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData);
    const uint32_t vertexCount = in.Word() % (kMaxVertices + 1);
    ChannelFormatDimension formats[kVertexChannelCount] = {};
    formats[int(VertexChannel::Position)] = {uint8_t(VertexChannelFormat::Float32), 3};
    formats[int(VertexChannel::Color)] = {uint8_t(VertexChannelFormat::UNorm8), 4};
    formats[int(VertexChannel::TexCoord0)] = {uint8_t(VertexChannelFormat::Float16), 2};
    const uint32_t channels = 1u | 4u | 8u;
    const uint32_t streams[kVertexStreamCount] = {channels, 0, 0, 0};
    VertexData& vertices = mesh->m_VertexData;
    vertices.UpdateStreams(vertexCount, channels, 0, streams, formats);
    vertices.AllocateData(static_cast<uint32_t>(vertices.GetLayoutDataSize()));
    in.Bytes(vertices.GetDataPtr(), vertices.GetDataSize());
    const uint32_t indexCount = in.Word() % (kMaxIndices + 1);
    mesh->m_IndexBuffer.resize_uninitialized(size_t(indexCount) * 2);
    in.Bytes(mesh->m_IndexBuffer.data(), mesh->m_IndexBuffer.size());
    return mesh;
}

void ReadElement(Reader& in, UI::CanvasElement& element, SharedMeshData* mesh)
{
    const uint8_t flags = in.Byte();
    element.childCanvasMarker = (flags & 1) != 0;
    element.flat = (flags & 2) == 0;
    element.culled = (flags & 4) != 0;
    element.clipping = (flags & 8) != 0;
    element.sampleAdd = (flags & 16) != 0;
    element.meshData = (flags & 32) == 0 && !element.childCanvasMarker ? mesh : nullptr;
    if (element.meshData != nullptr)
        element.meshData->Retain();
    element.subMeshCount = in.Byte() % 4;
    for (int s = 0; s < element.subMeshCount; ++s)
    {
        const uint8_t choice = in.Byte();
        element.materials[s] = choice % 3 == 0 ? 0 : choice % 3 == 1 ? g_Material->GetInstanceID() : kGoneMaterial;
        SubMesh& sub = element.subMeshes[s];
        sub.firstByte = in.Word();
        sub.indexCount = in.Word() % (kMaxIndices + 1);
        sub.firstVertex = in.Word() % (kMaxVertices + 1);
        // Large counts reach the sub-batch limit.
        sub.vertexCount = (choice & 0x80) != 0 ? in.Word() * 2 : in.Word() % (kMaxVertices + 1);
    }
    element.texture = in.Byte() % 4;
    element.canvasBounds.min = Vector3f(in.Float(), in.Float(), (flags & 2) != 0 ? in.Float() : 0.0f);
    element.canvasBounds.max = Vector3f(in.Float(), in.Float(), (flags & 2) != 0 ? in.Float() : 0.0f);
    const MinMaxAABB& b = element.canvasBounds;
    element.rectLow = Vector4f(b.min.x, b.min.y, -b.max.x, -b.max.y);
    element.rectHigh = Vector4f(b.max.x, b.max.y, -b.min.x, -b.min.y);
    element.matrix.SetTranslate(Vector3f(in.Float(), in.Float(), 0.0f));
    element.matrix.Get(0, 0) = in.Float();
    element.color = ColorRGBAf(1.0f, 1.0f, 1.0f, in.Byte() / 255.0f);
    element.groupAlpha = in.Byte() / 255.0f;
    if (element.clipping)
        element.clipRect = Rectf(in.Float(), in.Float(), in.Float(), in.Float());
}

// Every sub-batch within the limit; with buffers large enough, every index inside its sub-batch.
void CheckResult(CanvasBatchData& data, int vertexTotal, int indexTotal, uint64_t neededVertices, uint64_t neededIndices)
{
    for (int i = 0; i < data.m_UsedDrawEntryCount; ++i)
        Require(data.m_DrawEntries[size_t(i)].range.vertexCount <= UI::kMaxCanvasSubBatchVertices);
    if (neededVertices > uint64_t(vertexTotal) || neededIndices > uint64_t(indexTotal) || data.m_IndexBuffer == nullptr)
        return;
    GfxBuffer* indexBuffer = data.m_IndexBuffer->buffer;
    const auto* indices = static_cast<const uint16_t*>(g_Device->BeginBufferWrite(indexBuffer, 0, indexBuffer->GetBufferSize()));
    if (indices == nullptr)
        return;
    for (int i = 0; i < data.m_UsedDrawEntryCount; ++i)
    {
        const DrawBuffersRange& range = data.m_DrawEntries[size_t(i)].range;
        for (uint32_t k = 0; k < range.indexCount; ++k)
            Require(indices[range.firstIndexByte / 2 + k] < range.vertexCount);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    CreateJobSystem(2);
    g_Device = new CPUBufferDevice();
    SetGfxDevice(g_Device);
    g_Material = NewObject<Material>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    SharedMeshData* mesh = ReadMesh(in);
    const int elementCount = in.Byte() % (kMaxElements + 1);
    std::vector<UI::CanvasElement> elements(static_cast<size_t>(elementCount));
    uint64_t vertices = 0;
    uint64_t indices = 0;
    for (UI::CanvasElement& element : elements)
    {
        ReadElement(in, element, mesh);
        for (int s = 0; s < element.subMeshCount; ++s)
        {
            vertices += element.subMeshes[s].vertexCount;
            indices += element.subMeshes[s].indexCount;
        }
    }
    const int vertexTotal = (flags & 2) != 0 ? int(in.Word()) : int(std::min<uint64_t>(vertices, 1u << 20));
    const int indexTotal = (flags & 2) != 0 ? int(in.Word()) : int(std::min<uint64_t>(indices, 1u << 20));
    UI::CanvasBuildParams params;
    params.notWorldSpace = (flags & 1) == 0;
    params.bucketSize = 0.1f;
    params.minimumCell = 1 + in.Byte();

    CanvasBatchData batchData;
    const int builds = (flags & 4) != 0 ? 2 : 1;
    for (int b = 0; b < builds; ++b)
    {
        UI::Canvas::BuildBatches(batchData, elementCount, elements.data(), vertexTotal, indexTotal, params, 1.0f);
        WaitForJobs(batchData.m_JobTicket);
        g_Device->EndGeometryJob(batchData.m_GeometryFence);
        CheckResult(batchData, vertexTotal, indexTotal, vertices, indices);
    }
    batchData.ReleaseResources();
    for (UI::CanvasElement& element : elements)
    {
        if (element.meshData != nullptr)
            element.meshData->Release();
    }
    mesh->Release();
    g_Device->calls.clear();
    return 0;
}
