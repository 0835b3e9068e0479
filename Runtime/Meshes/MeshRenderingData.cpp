/*
 * Moves a mesh's vertex streams and indices into device buffers and gathers those buffers for a
 * draw. Upload writes into a SharedMeshRenderingData, which is copied first if someone else holds
 * it. GetVertexBufferStreams, on a Mesh or on a MeshRenderData record, then lists the streams,
 * fills in default channels and picks the vertex declaration. A record holds its references from
 * Init until Release, so drawing from it needs no access to the Mesh. Upload also stores the
 * triangle-list ranges of strips and quads in the submeshes, which the draw range reads later.
 */
#include "Runtime/Meshes/MeshRenderingData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/SharedReferenceBatch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"

namespace
{
constexpr int kChannelNormal = static_cast<int>(VertexChannel::Normal);
constexpr int kChannelTangent = static_cast<int>(VertexChannel::Tangent);
constexpr int kHullStage = 4;
constexpr int kDomainStage = 5;
constexpr int kUsageStatic = 0;
constexpr int kUsageDynamic = 1;
// UpdateBuffer's flag: the source stays valid until the device consumed it (no copy needed).
constexpr int kBufferSourceStaysValid = 1;
constexpr int kBufferSecondHint = 2;
// Bone-weight buffer variants: 4, 2 and 1 bones per vertex, bytes per vertex.
constexpr int kSkinWeightBones[3] = {4, 2, 1};
// Parallel to kSkinWeightBones: one slot number indexes both tables and m_SkinWeightBuffers.
constexpr uint32_t kSkinWeightBytes[3] = {32, 16, 4};

// The device's upload of a mesh's changed streams and indices.
class DeviceMeshGfxUploader final : public IMeshGfxUploader
{
public:
    // Uses up the caller's reference on data on both paths: released here without a device, handed
    // to the device otherwise. False means that nothing was uploaded.
    bool UploadMesh(Mesh& mesh, SharedMeshData* data, bool verticesChanged, bool indicesChanged, bool dynamic) override
    {
        if (!IsGfxDevicePresent())
        {
            data->Release();
            return false;
        }
        mesh.UploadBuffersToDevice(verticesChanged, indicesChanged, dynamic,
                                   (mesh.GetChangeFlags() & Mesh::kSecondBufferHint) != 0);
        // The device holds the data's reference until its commands have run.
        GetGfxDevice().ReleaseSharedMeshData(data);
        return true;
    }
    void UnloadMesh(Mesh& mesh) override { mesh.DeleteDeviceBuffers(); }
};

// Maps 4, 2 and 1 bones to slots 0, 1 and 2; other counts give -1, which callers must test before
// indexing.
int SkinWeightSlot(int bonesPerVertex)
{
    for (int i = 0; i < 3; ++i)
    {
        if (kSkinWeightBones[i] == bonesPerVertex)
            return i;
    }
    return -1;
}

// Stops at the first stream without a buffer or once out is full, so what gets listed is a leading
// run of the mesh's streams.
void AppendMeshStreams(MeshBuffers& out, const SharedMeshRenderingData& data)
{
    for (const SharedMeshRenderingData::Stream& stream : data.streams)
    {
        if (stream.buffer == nullptr || !out.AppendStream(stream.buffer, stream.stride))
            break;
    }
}

bool HasStreams(const SharedMeshRenderingData* data)
{
    // Looking at stream 0 is enough, because AppendMeshStreams would stop there and add nothing.
    return data != nullptr && data->streams[0].buffer != nullptr;
}
} // namespace

// Chooses between a submesh's stored indices and the triangle list appended at upload. Strips
// switch to the list only under tessellation, quads only without it. A quad submesh of 8 indices
// is thus drawn as 12 list indices when no tessellation stage is active. The vertex range is the
// same either way, since the list names the same vertices.
DrawBuffersRange DrawRangeOf(const SubMesh& sub, bool tessellationActive)
{
    DrawBuffersRange range{};
    range.topology = static_cast<uint32_t>(sub.topology);
    range.firstIndexByte = sub.firstByte;
    range.indexCount = sub.indexCount;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    const bool useList = tessellationActive ? sub.topology == kPrimitiveTriangleStrip : sub.topology == kPrimitiveQuads;
    // The count is 0 when upload made no list or each strip window was degenerate; the submesh
    // then keeps its stored range.
    if (useList && sub.triangleListIndexCount != 0)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sub.triangleListFirstByte;
        range.indexCount = sub.triangleListIndexCount;
    }
    return range;
}


IMeshGfxUploader& GetDeviceMeshGfxUploader()
{
    // Built on the first call and shared by all callers; it has no fields, so they cannot disturb
    // each other through it.
    static DeviceMeshGfxUploader uploader;
    return uploader;
}

bool IsTessellationActive()
{
    // Asking for the device is only valid when there is one, so without it the answer is false.
    if (!IsGfxDevicePresent())
        return false;
    GfxDevice& device = GetGfxDevice();
    return device.IsShaderActive(kHullStage) || device.IsShaderActive(kDomainStage);
}

// --- SharedMeshRenderingData and MeshBuffers -----------------------------------------------------

SharedMeshRenderingData::SharedMeshRenderingData() : ThreadSharedObject(MemoryLabel::VertexData)
{
}

// Copies the pointers, not the buffers, so both objects name the same device buffers afterwards.
// The base is constructed afresh, so the copy does not take over the other object's reference
// count.
SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other)
    : ThreadSharedObject(MemoryLabel::VertexData), indexBuffer(other.indexBuffer), vertexFormat(other.vertexFormat)
{
    std::copy(std::begin(other.streams), std::end(other.streams), std::begin(streams));
}

bool MeshBuffers::AppendStream(GfxBuffer* buffer, uint32_t stride)
{
    // A full list is left unchanged and the caller learns of it through false.
    if (streamCount >= kMaxStreams)
        return false;
    streams[streamCount++] = VertexStreamSource{buffer, stride};
    return true;
}

void AddDefaultChannelStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                              uint32_t availableChannels)
{
    // Keeps the channels that are requested, not available and covered by the device's defaults.
    // Requested 0b1011 with available 0b0001 leaves 0b1010, if the mask contains both bits.
    const uint32_t missing = requestedChannels & ~availableChannels & kDeviceDefaultChannelMask;
    bool added[kDefaultChannelBufferKinds] = {};
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((missing >> channel & 1u) == 0)
            continue;
        const DefaultChannelBufferKind kind =
            channel == kChannelNormal || channel == kChannelTangent ? kDefaultChannelKind1 : kDefaultChannelKind0;
        // One buffer serves all channels of its kind: with normal and tangent both missing, kind 1
        // is appended once.
        if (added[kind])
            continue;
        // Set before the lookup, so a kind for which the device returns no buffer is not asked for
        // again.
        added[kind] = true;
        if (GfxBuffer* buffer = device.GetDefaultChannelBuffer(kind, vertexCount))
            buffers.AppendStream(buffer, kDefaultChannelStride);
    }
}

// Strips: window i of (a, b, c), degenerate windows skipped, odd windows with a and b swapped.
// Quads: (a, b, c, a, c, d) per complete quad. Other topologies keep what they had.
bool AppendTriangleListForms(dynamic_array<uint16_t>& indices, SubMesh* subMeshes, size_t subMeshCount)
{
    bool any = false;
    for (size_t s = 0; s < subMeshCount; ++s)
    {
        SubMesh& sub = subMeshes[s];
        const size_t first = sub.firstByte / 2;
        const size_t count = sub.indexCount;
        // A submesh whose range runs past the array is passed over, which keeps the reads below
        // inside it.
        if (first + count > indices.size())
            continue;
        const bool strip = sub.topology == kPrimitiveTriangleStrip && count > 2;
        const bool quads = sub.topology == kPrimitiveQuads && count >= 4;
        if (!strip && !quads)
            continue;
        any = true;
        const size_t start = indices.size();
        if (strip)
        {
            for (size_t i = 0; i + 2 < count; ++i)
            {
                // Read into locals first, because push_back can move the array that is being read.
                const uint16_t a = indices[first + i], b = indices[first + i + 1], c = indices[first + i + 2];
                // Skipped windows still advance i, so the odd and even order of the later ones is
                // kept.
                if (a == b || b == c || a == c)
                    continue;
                // Neighbouring strip windows have opposite winding, and the swap evens that out:
                // strip 0 1 2 3 gives (0, 1, 2), then (2, 1, 3) from window 1.
                const uint16_t tri[3] = {(i & 1) != 0 ? b : a, (i & 1) != 0 ? a : b, c};
                for (uint16_t v : tri)
                    indices.push_back(v);
            }
        }
        else
        {
            for (size_t q = 0; q + 3 < count; q += 4)
            {
                const uint16_t a = indices[first + q], b = indices[first + q + 1], c = indices[first + q + 2],
                               d = indices[first + q + 3];
                for (uint16_t v : {a, b, c, a, c, d})
                    indices.push_back(v);
            }
        }
        // Offsets in a submesh are in bytes and indices take 2: a list starting at index 100 gets
        // offset 200.
        sub.triangleListFirstByte = static_cast<uint32_t>(start * 2);
        sub.triangleListIndexCount = static_cast<uint32_t>(indices.size() - start);
    }
    return any;
}

// --- Mesh: upload and buffers --------------------------------------------------------------------

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData == nullptr)
    {
        m_RenderingData = TAVIX_NEW(SharedMeshRenderingData, MemoryLabel::VertexData);
        return;
    }
    if (m_RenderingData->GetRefCount() == 1)
        return;
    // Copied before the release, since another holder may have let go meanwhile and the release
    // could then free the source.
    SharedMeshRenderingData* copy = TAVIX_NEW(SharedMeshRenderingData, MemoryLabel::VertexData, *m_RenderingData);
    m_RenderingData->Release();
    m_RenderingData = copy;
}

// 2. Changed vertices: each non-empty stream into its buffer (made on first use), empty streams lose
//    theirs; the vertex format follows the channel table.
// 3. Changed indices: strips and quads get their triangle-list forms appended to a copy.
// 5. Bone-weight buffers are made again on demand.
void Mesh::UploadBuffersToDevice(bool verticesChanged, bool indicesChanged, bool dynamic, bool secondBufferHint)
{
    GfxDevice& device = GetGfxDevice();
    // Must come before the writes below, which change the rendering data in place.
    UnshareRenderingData();
    const int usage = dynamic ? kUsageDynamic : kUsageStatic;
    const int hint = secondBufferHint ? kBufferSecondHint : 0;
    if (verticesChanged)
    {
        const VertexData& vertices = m_SharedData->m_VertexData;
        DeleteSkinWeightBuffers();
        const uint32_t vertexCount = vertices.GetVertexCount();
        for (int k = 0; k < kVertexStreamCount; ++k)
        {
            const StreamInfo& info = vertices.GetStream(k);
            SharedMeshRenderingData::Stream& stream = m_RenderingData->streams[k];
            if (info.channelMask != 0 && vertexCount >= 1)
            {
                if (stream.buffer == nullptr)
                    stream.buffer = device.CreateVertexBuffer();
                // The source may be flagged as staying valid because UploadMesh passes the
                // reference on this data to the device afterwards. A caller that frees the data
                // sooner would break that promise.
                device.UpdateBuffer(stream.buffer, usage, 0, size_t(info.stride) * vertexCount,
                                    vertices.GetDataPtr() + info.offset, kBufferSourceStaysValid | hint);
                device.SetBufferName(stream.buffer, GetName());
                stream.stride = info.stride;
            }
            else
            {
                if (stream.buffer != nullptr)
                    device.DeleteBuffer(stream.buffer);
                stream.buffer = nullptr;
                stream.stride = 0;
            }
        }
        // GetVertexBufferStreams takes a non-null format as the sign that there are vertex buffers
        // to draw from.
        m_RenderingData->vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetChannels());
    }
    if (indicesChanged)
    {
        GfxBuffer*& indexBuffer = m_RenderingData->indexBuffer;
        if (m_SharedData->m_IndexBuffer.empty())
        {
            if (indexBuffer != nullptr)
                device.DeleteBuffer(indexBuffer);
            indexBuffer = nullptr;
        }
        else
        {
            if (indexBuffer == nullptr)
                indexBuffer = device.CreateIndexBuffer();
            // The lists are appended to a temporary, so the mesh's own index buffer stays as
            // stored, while m_SubMeshes does receive the new list ranges.
            dynamic_array<uint16_t> copy(MemoryLabel::TempAlloc);
            copy.assign(m_SharedData->GetIndices(), m_SharedData->GetIndices() + m_SharedData->GetIndexCount());
            // The temporary ends with this block, so its upload goes without
            // kBufferSourceStaysValid; the mesh's own index buffer may carry that flag.
            if (AppendTriangleListForms(copy, m_SharedData->m_SubMeshes.data(), m_SharedData->m_SubMeshes.size()))
                device.UpdateBuffer(indexBuffer, usage, 0, copy.size() * 2, copy.data(), hint);
            else
                device.UpdateBuffer(indexBuffer, usage, 0, m_SharedData->m_IndexBuffer.size(), m_SharedData->m_IndexBuffer.data(),
                                    kBufferSourceStaysValid | hint);
            device.SetBufferName(indexBuffer, GetName());
        }
    }
    DeleteSkinWeightBuffers();
}

void Mesh::DeleteDeviceBuffers()
{
    if (m_RenderingData == nullptr)
        return;
    UnshareRenderingData();
    const bool device = IsGfxDevicePresent();
    // Without a device the pointer is only forgotten, so that a later upload makes a new buffer.
    auto drop = [device](GfxBuffer*& buffer) {
        if (buffer != nullptr && device)
            GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    };
    drop(m_RenderingData->indexBuffer);
    for (SharedMeshRenderingData::Stream& stream : m_RenderingData->streams)
    {
        drop(stream.buffer);
        stream.stride = 0;
    }
    // From here GetVertexBufferStreams reports nothing to draw until vertices are uploaded again.
    m_RenderingData->vertexFormat = nullptr;
    DeleteSkinWeightBuffers();
}

void Mesh::DeleteSkinWeightBuffers()
{
    for (GfxBuffer*& buffer : m_SkinWeightBuffers)
    {
        if (buffer != nullptr && IsGfxDevicePresent())
            GetGfxDevice().DeleteBuffer(buffer);
        // A null slot is what makes GetSkinWeightBuffer create the buffer anew from the current
        // weights.
        buffer = nullptr;
    }
}

GfxBuffer* Mesh::GetSkinWeightBuffer(int bonesPerVertex)
{
    const int slot = SkinWeightSlot(bonesPerVertex);
    if (slot < 0 || !IsGfxDevicePresent())
        return nullptr;
    const void* weights = GetBoneWeights(bonesPerVertex);
    if (weights == nullptr)
        return nullptr;
    MeshBuffers streams;
    // The streams serve only to see whether the mesh has an index buffer. The call also uploads
    // pending changes, which deletes the weight buffers, so it has to run before the slot is
    // tested.
    GetVertexBufferStreams(streams, GetAvailableChannels(), nullptr, false);
    if (streams.indexBuffer == nullptr)
        return nullptr;
    if (m_SkinWeightBuffers[slot] == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        m_SkinWeightBuffers[slot] = device.CreateVertexBuffer();
        // Four bones on 1000 vertices take 32 * 1000 = 32000 bytes. No flag is passed, so the
        // device gets no promise that weights stays valid after the call.
        device.UpdateBuffer(m_SkinWeightBuffers[slot], kUsageStatic, 0, size_t(kSkinWeightBytes[slot]) * GetVertexCount(),
                            weights, 0);
    }
    return m_SkinWeightBuffers[slot];
}

// Lists this mesh's streams, then those of additional, then default ones for requested channels
// that neither has. With appendOnly the streams are added to what out holds, and the index buffer,
// defaults and declaration are left to the caller.
bool Mesh::GetVertexBufferStreams(MeshBuffers& out, uint32_t requestedChannels, Mesh* additional, bool appendOnly)
{
    // Pending changes are uploaded on demand, but only for a mesh that is readable or keeps its
    // vertices; others are drawn from the buffers they have.
    if ((m_ChangeFlags & (kVerticesChanged | kIndicesChanged)) != 0 && (m_IsReadable || m_KeepVertices))
        UploadToGfxDevice();
    if (m_RenderingData == nullptr || m_RenderingData->vertexFormat == nullptr || GetVertexCount() == 0)
    {
        // Failure empties out in append mode too, so streams gathered earlier are lost.
        out = MeshBuffers();
        return false;
    }
    if (!appendOnly)
    {
        out.indexBuffer = m_RenderingData->indexBuffer;
        out.streamCount = 0;
    }
    AppendMeshStreams(out, *m_RenderingData);
    uint32_t available = GetAvailableChannels();
    const MeshVertexFormat* additionalFormat = nullptr;
    if (additional != nullptr && HasStreams(additional->m_RenderingData))
    {
        const int before = out.streamCount;
        AppendMeshStreams(out, *additional->m_RenderingData);
        // The additional mesh's channels count as available only if a stream of it fitted;
        // otherwise they would be taken for present and get no default stream.
        if (out.streamCount > before)
        {
            available |= additional->GetAvailableChannels();
            additionalFormat = additional->m_RenderingData->vertexFormat;
        }
    }
    if (!appendOnly && IsGfxDevicePresent())
    {
        AddDefaultChannelStreams(GetGfxDevice(), out, GetVertexCount(), requestedChannels, available);
        out.vertexDeclaration = m_RenderingData->vertexFormat->GetVertexDeclaration(requestedChannels, additionalFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(int subMesh, bool tessellationActive) const
{
    // A bad index gives a default range here, whereas MeshRenderData::GetDrawRange clamps it.
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
        return DrawBuffersRange{};
    return DrawRangeOf(GetSubMesh(subMesh), tessellationActive);
}

// --- MeshRenderData ------------------------------------------------------------------------------

namespace
{
// Takes one reference, through the batch when there is one, and passes the pointer on, so a field
// is set and retained in one step. Null stays null, which lets Init pass optional buffers
// directly.
template <class T>
T* Hold(T* object, SharedReferenceBatch* references)
{
    if (object == nullptr)
        return nullptr;
    if (references != nullptr)
        references->Retain(object);
    else
        object->Retain();
    return object;
}
} // namespace

void MeshRenderData::Init(MeshRenderData& record, Mesh& mesh, Mesh* additional, int32_t rendererInstanceID,
                          SharedGfxBuffer* deformed, SharedGfxBuffer* secondExtra, SharedReferenceBatch* references)
{
    // Overwrites the pointers without releasing them, so a record that still holds references must
    // go through Release first.
    record = MeshRenderData();
    record.sharedData = references != nullptr ? mesh.AcquireSharedMeshData(*references) : mesh.AcquireSharedMeshData();
    record.renderingData = Hold(mesh.GetRenderingData(), references);
    if (additional != nullptr)
    {
        record.additionalSharedData =
            references != nullptr ? additional->AcquireSharedMeshData(*references) : additional->AcquireSharedMeshData();
        record.additionalRenderingData = Hold(additional->GetRenderingData(), references);
        record.additionalChannels = additional->GetAvailableChannels();
    }
    record.rendererInstanceID = rendererInstanceID;
    // Channels and vertex count are copied by value, so the record can be read later without going
    // back to the mesh.
    record.availableChannels = mesh.GetAvailableChannels();
    record.vertexCount = mesh.GetVertexCount();
    record.deformedVertexBuffer = Hold(deformed, references);
    record.secondExtraBuffer = Hold(secondExtra, references);
}

void MeshRenderData::Release(MeshRenderData& record)
{
    for (ThreadSharedObject* held : {static_cast<ThreadSharedObject*>(record.sharedData),
                                     static_cast<ThreadSharedObject*>(record.additionalSharedData),
                                     static_cast<ThreadSharedObject*>(record.renderingData),
                                     static_cast<ThreadSharedObject*>(record.additionalRenderingData),
                                     static_cast<ThreadSharedObject*>(record.deformedVertexBuffer),
                                     static_cast<ThreadSharedObject*>(record.secondExtraBuffer)})
    {
        if (held != nullptr)
            held->Release();
    }
    // The reset nulls the pointers, so a second Release finds nothing to give back.
    record = MeshRenderData();
}

// Works like Mesh::GetVertexBufferStreams but from the record alone: it uploads nothing, so the
// buffers must be current by then. It can also put a deformed buffer in place of stream 0 and add
// a second extra one.
bool MeshRenderData::GetVertexBufferStreams(const MeshRenderData& record, uint32_t requestedChannels, MeshBuffers& out,
                                            bool appendOnly, bool useSecondExtra)
{
    const SharedMeshRenderingData* data = record.renderingData;
    if (data == nullptr || data->vertexFormat == nullptr || record.vertexCount == 0)
    {
        out = MeshBuffers();
        return false;
    }
    if (!appendOnly)
    {
        out.indexBuffer = data->indexBuffer;
        out.streamCount = 0;
    }
    AppendMeshStreams(out, *data);
    if (record.deformedVertexBuffer != nullptr)
    {
        if (out.streamCount == 0)
            out.streamCount = 1;
        // Only the buffer is exchanged. Stream 0 keeps its stride, so the deformed vertices must
        // be laid out at that same stride.
        out.streams[0].buffer = record.deformedVertexBuffer->buffer;
    }
    uint32_t available = record.availableChannels;
    const MeshVertexFormat* additionalFormat = nullptr;
    if (HasStreams(record.additionalRenderingData))
    {
        const int before = out.streamCount;
        AppendMeshStreams(out, *record.additionalRenderingData);
        if (out.streamCount > before)
        {
            available |= record.additionalChannels;
            additionalFormat = record.additionalRenderingData->vertexFormat;
        }
    }
    // Room is checked before the channel bits are touched, so normals are announced only when
    // their stream does get in.
    if (useSecondExtra && record.secondExtraBuffer != nullptr && out.streamCount < MeshBuffers::kMaxStreams)
    {
        out.AppendStream(record.secondExtraBuffer->buffer, out.streams[0].stride);
        // Marked as requested so that the declaration includes normals, and as available so that
        // no default stream is added for them.
        requestedChannels |= 1u << kChannelNormal;
        available |= 1u << kChannelNormal;
        additionalFormat = GetNormalOnlyVertexFormat().format;
    }
    if (!appendOnly && IsGfxDevicePresent())
    {
        AddDefaultChannelStreams(GetGfxDevice(), out, record.vertexCount, requestedChannels, available);
        out.vertexDeclaration = data->vertexFormat->GetVertexDeclaration(requestedChannels, additionalFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool MeshRenderData::GetDrawRange(const MeshRenderData& record, uint32_t requestedChannels, int subMesh, MeshBuffers& out,
                                  DrawBuffersRange& range, bool appendOnly)
{
    // Reset first, so the early returns leave a default range rather than the caller's old values.
    range = DrawBuffersRange{};
    const SharedMeshData* shared = record.sharedData;
    // A mesh whose submesh count was set to 0 draws nothing.
    if (shared == nullptr || shared->m_SubMeshes.empty())
        return false;
    if (!GetVertexBufferStreams(record, requestedChannels, out, appendOnly, false))
        return false;
    const int last = static_cast<int>(shared->m_SubMeshes.size()) - 1;
    // An index out of range is clamped: with 3 submeshes, 7 draws submesh 2 and -1 draws submesh
    // 0. The check for an empty list above keeps last at 0 or more, as std::clamp requires.
    range = DrawRangeOf(shared->m_SubMeshes[static_cast<size_t>(std::clamp(subMesh, 0, last))], IsTessellationActive());
    return true;
}
