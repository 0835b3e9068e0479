/*
 * Holds a mesh's vertices, indices and submeshes in reference-counted shared data and keeps the
 * graphics device, collision data and users in step with edits. Edits such as resizing or setting
 * indices call UnshareMeshData first, so other holders keep the old data, and raise change flags;
 * UploadToGfxDevice sends what is flagged. SetChangedFlags also marks collision data and messages
 * the linked users. On load, unsupported vertex formats are converted, then the data is uploaded,
 * and only then may the CPU copy be dropped.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Utilities/SharedReferenceBatch.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Utilities/VersionedHandlePool.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatch.h"

TAVIX_IMPLEMENT_OBJECT(Mesh, 43)

namespace
{
constexpr int kPosition = int(VertexChannel::Position);
constexpr int kNormal = int(VertexChannel::Normal);
constexpr int kColor = int(VertexChannel::Color);
// The two masks share no bit and together cover all eight channels: 0x83 | 0x7C = 0xFF.
constexpr uint32_t kDeformableStream0 = 0x83; // position, normal, tangent
constexpr uint32_t kDeformableStream1 = 0x7C; // colour, texture coordinates

IMeshGfxUploader* s_Uploader = &GetDeviceMeshGfxUploader();
MeshVertexInputCaps s_VertexInputCaps;

// The pool of 24-bit mesh handles render nodes carry; entry 0 is reserved.
VersionedHandlePool* s_MeshHandlePool = nullptr;

void CreateMeshHandlePool(void*)
{
    if (s_MeshHandlePool == nullptr)
        s_MeshHandlePool = TAVIX_NEW(VersionedHandlePool, MemoryLabel::Resource, MemoryLabel::DynamicArray);
}

void DestroyMeshHandlePool(void*)
{
    TAVIX_DELETE(s_MeshHandlePool, MemoryLabel::Resource);
    // Nulled so that a mesh destroyed after the pool skips freeing its handle.
    s_MeshHandlePool = nullptr;
}

InitCleanupRegistrar s_MeshHandlePoolRegistrar(CreateMeshHandlePool, DestroyMeshHandlePool, 0, nullptr);
} // namespace

void SetMeshGfxUploader(IMeshGfxUploader* uploader)
{
    s_Uploader = uploader;
}

IMeshGfxUploader* GetMeshGfxUploader()
{
    return s_Uploader;
}

void SetMeshVertexInputCaps(const MeshVertexInputCaps& caps)
{
    s_VertexInputCaps = caps;
}

const MeshVertexInputCaps& GetMeshVertexInputCaps()
{
    return s_VertexInputCaps;
}

// A quad counts as two triangles and leftover indices are dropped: 10 quad indices give 2 quads,
// so 4. A strip of 5 indices gives 3 triangles; the guards keep short strips from wrapping below
// 0. Unknown topologies count 0.
uint32_t GetPrimitiveCountForTopology(int32_t topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return (n / 4) * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedData(TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData))
{
}

Mesh::~Mesh()
{
    m_CollisionCache.Release();
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    if (m_RenderingData != nullptr)
        m_RenderingData->Release();
}

// The reference belongs to the caller, who must Release it; the pointer stays valid even if this
// mesh later unshares.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->Retain();
    return m_SharedData;
}

SharedMeshData* Mesh::AcquireSharedMeshData(SharedReferenceBatch& references) const
{
    references.Retain(m_SharedData);
    return m_SharedData;
}

// Copy on write: with a single reference nothing is copied. m_SharedData may point elsewhere
// afterwards, so references into it must be taken after this call.
void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData, *m_SharedData);
    if (copy == nullptr)
        return; // reported by the memory manager
    m_SharedData->Release();
    m_SharedData = copy;
}

void Mesh::SetMeshCompression(uint8_t level)
{
    if (level > kMaxMeshCompression)
    {
        ErrorStringObject(Format("Mesh '%s': compression level %d is unknown; the highest level %d is used", GetName(),
                                 int(level), kMaxMeshCompression),
                          GetInstanceID());
        level = kMaxMeshCompression;
    }
    m_MeshCompression = level;
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, int count)
{
    UnshareMeshData();
    m_SharedData->m_BindPoses.assign(poses, poses + std::max(count, 0));
    ClearBoneCaches();
}

// Decides which stream each channel goes to when the vertex data is rebuilt. Skinned meshes and
// meshes with blend shapes get the fixed two-stream split. Otherwise stream 0 takes whatever
// streams 1 to 3 do not claim, including channels not present yet: with 0x04 in stream 1 alone,
// stream 0 gets 0xFB.
void Mesh::GetStreamsLayout(uint32_t streamMasks[kVertexStreamCount]) const
{
    if (!m_SharedData->m_BoneWeights.empty() || !m_Shapes.channels.empty())
    {
        streamMasks[0] = kDeformableStream0;
        streamMasks[1] = kDeformableStream1;
        streamMasks[2] = streamMasks[3] = 0;
        return;
    }
    GetVertexData().GetStreamMasks(streamMasks);
    streamMasks[0] = 0xFF & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

// Changes vertex count, channels and formats in one rebuild; forcedChannels are passed on even
// when already present. With 0x03 present and 0x05 asked for, 0x04 is added and 0x02 removed. If
// count and channels match and nothing is forced, it returns before shared data is copied, without
// looking at streamMasks or formats.
bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t forcedChannels,
                          const ChannelFormatDimension formats[kVertexChannelCount], const uint32_t streamMasks[kVertexStreamCount])
{
    const uint32_t present = GetAvailableChannels();
    if (vertexCount == GetVertexCount() && channels == present && forcedChannels == 0)
        return true;
    UnshareMeshData();
    // Existing colours about to leave UNorm8 lose their device-order mark first, as
    // SyncDeviceColorOrder sets that mark for UNorm8 only.
    if ((forcedChannels & (1u << kColor)) != 0 && (present & (1u << kColor)) != 0 &&
        formats[kColor].format != uint8_t(VertexChannelFormat::UNorm8))
        RestoreFileColorOrder(true);
    const bool resized = m_SharedData->m_VertexData.Resize(vertexCount, forcedChannels | (channels & ~present), present & ~channels,
                                                           streamMasks, formats);
    dynamic_array<BoneWeights4>& weights = m_SharedData->m_BoneWeights;
    // Weights stay one per vertex; an empty array means no skinning and stays empty.
    if (!weights.empty())
        weights.resize_initialized(vertexCount, BoneWeights4(), true);
    m_ChangeFlags |= kVerticesChanged;
    return resized;
}

bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels)
{
    uint32_t streamMasks[kVertexStreamCount];
    GetStreamsLayout(streamMasks);
    return ResizeVertices(vertexCount, channels, 0, kDefaultChannelFormats, streamMasks);
}

// Adds the channel in its default format. No change flag is raised here or in the next two
// methods, so an upload needs one set separately.
void Mesh::AddChannel(int channel)
{
    UnshareMeshData();
    uint32_t streamMasks[kVertexStreamCount];
    GetStreamsLayout(streamMasks);
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, streamMasks, kDefaultChannelFormats);
}

void Mesh::SetChannelFormat(int channel, VertexChannelFormat format, int dimension)
{
    UnshareMeshData();
    uint32_t streamMasks[kVertexStreamCount];
    GetStreamsLayout(streamMasks);
    ChannelFormatDimension formats[kVertexChannelCount] = {};
    formats[channel] = ChannelFormatDimension{uint8_t(format), uint8_t(dimension)};
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, streamMasks, formats);
}

void Mesh::RemoveChannel(int channel)
{
    // Returning here avoids copying shared data for a channel that is not there.
    if (!HasChannel(channel))
        return;
    UnshareMeshData();
    uint32_t streamMasks[kVertexStreamCount];
    GetStreamsLayout(streamMasks);
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, streamMasks, kDefaultChannelFormats);
}

// Rewrites half-float and signed-byte channels as 32-bit floats where the device cannot read them,
// and moves channels that sit in other streams than GetStreamsLayout asks for. Either reason alone
// triggers the rebuild; with neither, shared data is not copied.
void Mesh::ConvertUnsupportedChannelFormats()
{
    const VertexData& vertexData = GetVertexData();
    ChannelFormatDimension formats[kVertexChannelCount];
    vertexData.GetChannelFormats(formats);
    uint32_t convert = 0;
    for (int j = 0; j < kVertexChannelCount; ++j)
    {
        if (formats[j].dimension == 0)
            continue;
        const bool unsupported = (formats[j].format == uint8_t(VertexChannelFormat::Float16) && !s_VertexInputCaps.halfFloat) ||
                                 (formats[j].format == uint8_t(VertexChannelFormat::SNorm8) && !s_VertexInputCaps.signedByte);
        if (!unsupported)
            continue;
        convert |= 1u << j;
        formats[j].format = uint8_t(VertexChannelFormat::Float32);
        // A normal stored with 4 components comes out as 3 floats, 12 bytes; other channels keep
        // their dimension.
        if (j == kNormal)
            formats[j].dimension = 3;
    }
    uint32_t streamMasks[kVertexStreamCount];
    GetStreamsLayout(streamMasks);
    uint32_t current[kVertexStreamCount];
    vertexData.GetStreamMasks(current);
    if (convert != 0 || std::memcmp(current, streamMasks, sizeof(current)) != 0)
    {
        UnshareMeshData();
        m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, streamMasks, formats);
        m_ChangeFlags |= kVerticesChanged;
    }
    // After the conversion, because the mark depends on the colour format that results.
    SyncDeviceColorOrder(true);
}

// out needs room for one Vector3f per vertex. The view only describes the caller's memory, so it
// is detached before its destructor runs.
void Mesh::ExtractVertexArray(Vector3f* out) const
{
    VertexData view;
    view.InitSingleChannel(out, GetVertexCount(), kPosition, ChannelFormatDimension{uint8_t(VertexChannelFormat::Float32), 3});
    VertexData::CopyChannels(GetVertexCount(), 1u << kPosition, GetVertexData(), view);
    view.DetachView();
}

void Mesh::ExtractColorsFloat(float* out) const
{
    const uint32_t n = GetVertexCount();
    // Four-component byte colours are divided directly: 51 becomes 0.2. Other formats go through
    // the channel copy.
    const VertexChannelIterator bytes = GetVertexData().GetChannelIteratorIfFormat(VertexChannel::Color, VertexChannelFormat::UNorm8, 4);
    if (bytes.pointer != nullptr)
    {
        const uint8_t* p = bytes.pointer;
        for (uint32_t v = 0; v < n; ++v, p += bytes.stride)
            for (int c = 0; c < 4; ++c)
                out[v * 4 + c] = float(p[c]) / 255.0f;
        return;
    }
    if (n == 0 || out == nullptr)
        return;
    // Cleared first so that components the copy does not write read as 0.
    std::memset(out, 0, sizeof(float) * 4 * n);
    VertexData view;
    view.InitSingleChannel(out, n, kColor, ChannelFormatDimension{uint8_t(VertexChannelFormat::Float32), 4});
    VertexData::CopyChannels(n, 1u << kColor, GetVertexData(), view);
    view.DetachView();
}

void Mesh::ExtractUVSetFloat(int set, float* out, int dimension) const
{
    const int channel = int(VertexChannel::TexCoord0) + set;
    const uint32_t n = GetVertexCount();
    if (n == 0 || out == nullptr)
        return;
    std::memset(out, 0, sizeof(float) * size_t(dimension) * n);
    VertexData view;
    view.InitSingleChannel(out, n, channel, ChannelFormatDimension{uint8_t(VertexChannelFormat::Float32), uint8_t(dimension)});
    VertexData::CopyChannels(n, 1u << channel, GetVertexData(), view);
    view.DetachView();
}

// File and device colour orders are the same here: the rewrite is an unchanged copy.
void Mesh::RestoreFileColorOrder(bool)
{
    m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
}

// The mark is set only for UNorm8 colours on a device with its own colour order; other cases clear
// it, so it cannot outlive a format change once this has run.
void Mesh::SyncDeviceColorOrder(bool)
{
    if (GetVertexData().GetChannel(kColor).format != uint8_t(VertexChannelFormat::UNorm8) || !s_VertexInputCaps.deviceColorOrder)
        m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
    else
        m_ChangeFlags |= kColorsInDeviceOrder;
}

// Null for a submesh out of range, an empty buffer or a start at the buffer's end, as with an
// empty last submesh. Resizing the index buffer can invalidate the pointer.
const uint16_t* Mesh::GetSubMeshIndexPointer(int submesh) const
{
    if (submesh < 0 || submesh >= GetSubMeshCount())
        return nullptr;
    const dynamic_array<uint8_t>& indices = m_SharedData->m_IndexBuffer;
    const uint32_t firstByte = GetSubMesh(submesh).firstByte;
    if (indices.empty() || firstByte >= indices.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(indices.data() + firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& submesh : m_SharedData->m_SubMeshes)
        count += GetPrimitiveCountForTopology(submesh.topology, submesh.indexCount);
    return count;
}

// Finds the lowest and highest vertex the submesh uses: indices 4, 7 and 5 give firstVertex 4 and
// vertexCount 4, counting the unused vertex 6 too. No indices give 0 and 0.
void Mesh::UpdateSubMeshVertexRange(int submesh)
{
    SubMesh& s = m_SharedData->m_SubMeshes[size_t(submesh)];
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    if (s.indexCount == 0 || indices == nullptr)
    {
        s.firstVertex = s.vertexCount = 0;
        return;
    }
    const uint32_t available = uint32_t((m_SharedData->m_IndexBuffer.size() - s.firstByte) / 2);
    // indexCount may exceed what the buffer holds; the scan stops at the buffer's end.
    const uint32_t count = std::min(s.indexCount, available);
    uint32_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        lo = std::min<uint32_t>(lo, indices[i]);
        hi = std::max<uint32_t>(hi, indices[i]);
    }
    s.firstVertex = count != 0 ? lo : 0;
    s.vertexCount = count != 0 ? hi - lo + 1 : 0;
}

// 1. Resize the submesh's byte range in place (following bytes move, new bytes zero).
// 2. Count, topology; following submeshes start where the previous ends.
// 3. Copy the indices (32-bit ones truncated), then the vertex range and bounds.
void Mesh::SetIndexData(int submesh, uint32_t indexCount, const void* indices, int32_t topology, int flags)
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& submeshes = m_SharedData->m_SubMeshes;
    SubMesh& s = submeshes[size_t(submesh)];
    // Start and old length are clamped to the buffer, so the tail length cannot wrap below 0.
    const size_t begin = std::min<size_t>(s.firstByte, buffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(s.indexCount) * 2, buffer.size() - begin);
    const size_t newBytes = size_t(indexCount) * 2;
    const size_t tail = buffer.size() - begin - oldBytes;
    if (newBytes > oldBytes)
    {
        // Growing enlarges the buffer before moving the tail. Going from 6 to 9 indices at byte
        // 12, the tail moves from byte 24 to 30 and bytes 24 to 29 are zeroed.
        buffer.resize_initialized(buffer.size() + newBytes - oldBytes, 0);
        std::memmove(buffer.data() + begin + newBytes, buffer.data() + begin + oldBytes, tail);
        std::memset(buffer.data() + begin + oldBytes, 0, newBytes - oldBytes);
    }
    else if (newBytes < oldBytes)
    {
        // Moved before the cut, or the tail's last bytes would be lost.
        std::memmove(buffer.data() + begin + newBytes, buffer.data() + begin + oldBytes, tail);
        buffer.resize_uninitialized(buffer.size() - (oldBytes - newBytes));
    }
    s.firstByte = uint32_t(begin);
    s.indexCount = indexCount;
    s.topology = topology;
    // Walks forward, since each start builds on the one just corrected.
    for (size_t i = size_t(submesh) + 1; i < submeshes.size(); ++i)
        submeshes[i].firstByte = submeshes[i - 1].firstByte + 2 * submeshes[i - 1].indexCount;

    if ((flags & kReserveOnly) == 0 && indices != nullptr && indexCount != 0)
    {
        uint16_t* dest = reinterpret_cast<uint16_t*>(buffer.data() + begin);
        if ((flags & kIndices16Bit) != 0)
            std::memcpy(dest, indices, newBytes);
        else
        {
            const uint32_t* source = static_cast<const uint32_t*>(indices);
            // Only the low 16 bits survive: 65537 becomes 1.
            for (uint32_t i = 0; i < indexCount; ++i)
                dest[i] = static_cast<uint16_t>(source[i]);
        }
    }

    if ((flags & kWholeMeshRange) != 0 && submesh == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = GetVertexCount();
        s.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(submesh);
        if ((flags & kSkipBoundsUpdate) == 0)
            RecalculateSubMeshBounds(submesh);
    }
    if ((flags & kMarkCollisionChanged) != 0)
        MarkCollisionDataChanged();
    // Last, so that users told of the change find indices, range and bounds finished.
    SetChangedFlags(0, true);
}

// Swaps the two bytes of each index in place, 0x0102 to 0x0201; a second call undoes it.
void Mesh::SwapIndexEndianness()
{
    uint16_t* indices = m_SharedData->GetIndices();
    for (uint32_t i = 0, n = m_SharedData->GetIndexCount(); i < n; ++i)
        indices[i] = __builtin_bswap16(indices[i]);
}

void Mesh::MarkCollisionDataChanged()
{
    m_CollisionDataChanged = true;
    m_CollisionCache.MarkStale();
}

// Normals or colours alone only need an upload; positions or indices also outdate collision data
// and the cached bone bounds. Users are messaged on each call, even with nothing flagged.
void Mesh::SetChangedFlags(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_ChangeFlags |= kVerticesChanged;
    if (indicesChanged)
        m_ChangeFlags |= kIndicesChanged;
    if ((changedChannels & (1u << kPosition)) != 0 || indicesChanged)
    {
        MarkCollisionDataChanged();
        m_CachedBonesAABB.clear();
    }
    NotifyUsers(EngineMessages::OnDidModifyMesh);
}

void Mesh::NotifyUsers(const EngineMessage& message)
{
    MessageData data;
    data.SetPointer(this, TypeOf<Mesh>());
    for (MeshUser* user = m_Users; user != nullptr;)
    {
        MeshUser* next = user->next; // a receiver may leave the list
        if (user->owner != nullptr && user->owner->Is<Tavix::Component>())
            SendMessageToComponent(static_cast<Tavix::Component*>(user->owner), message, &data);
        user = next;
    }
}

// previousNext points at the pointer that leads to this node, either m_Users or the previous
// node's next, so a user can leave without a walk through the list. New users go to the front, and
// adding a linked one moves it there.
void Mesh::AddUser(MeshUser& user)
{
    RemoveUser(user);
    user.next = m_Users;
    user.previousNext = &m_Users;
    if (m_Users != nullptr)
        m_Users->previousNext = &user.next;
    m_Users = &user;
}

void Mesh::RemoveUser(MeshUser& user)
{
    // Null means not linked, so removing twice does nothing.
    if (user.previousNext == nullptr)
        return;
    *user.previousNext = user.next;
    if (user.next != nullptr)
        user.next->previousNext = user.previousNext;
    user.next = nullptr;
    user.previousNext = nullptr;
}

void Mesh::UploadToGfxDevice()
{
    const uint8_t changed = m_ChangeFlags & (kVerticesChanged | kIndicesChanged);
    if (s_Uploader == nullptr || changed == 0)
        return;
    // The retained reference goes to the uploader, as it is not released here. Flags are cleared
    // only on success, so a failed upload is tried again at the next call.
    if (s_Uploader->UploadMesh(*this, AcquireSharedMeshData(), (changed & kVerticesChanged) != 0,
                               (changed & kIndicesChanged) != 0, (m_ChangeFlags & kDynamic) != 0))
        ClearChangeFlags(kVerticesChanged | kIndicesChanged);
}

void Mesh::UnloadFromGfxDevice()
{
    if (s_Uploader != nullptr)
        s_Uploader->UnloadMesh(*this);
    // The next upload must send both vertices and indices again.
    m_ChangeFlags |= kVerticesChanged | kIndicesChanged;
}

void Mesh::CleanupBeforeDestroy()
{
    // Users are told while still linked. RemoveUser moves m_Users on to the next user, which ends
    // the loop.
    NotifyUsers(EngineMessages::OnDidModifyMeshDelete);
    while (m_Users != nullptr)
        RemoveUser(*m_Users);
    m_Listeners.NotifyAndClear(ListenerList::kObjectDeleted);
    m_CollisionCache.Release();
    UnloadFromGfxDevice();
    if (m_MeshHandle != 0 && s_MeshHandlePool != nullptr)
        s_MeshHandlePool->FreeIndex(m_MeshHandle);
    m_MeshHandle = 0;
    Super::CleanupBeforeDestroy();
}

// On the loading thread, while the CPU copy is still there.
void Mesh::OnAfterLoadThreaded()
{
    m_CollisionCache.PrecookForUsage(*this);
}

// 1. Bone caches cleared; formats the device cannot read converted.
// 2. Changed data uploaded.
// 3. A mesh nobody reads on the CPU (and that is not skinned) drops its CPU copy.
// 4. A handle for the render nodes.
void Mesh::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    ClearBoneCaches();
    ConvertUnsupportedChannelFormats();
    UploadToGfxDevice();
    // Has to follow the upload, which is given the data dropped here.
    if (!m_IsReadable && m_SharedData->m_BoneWeights.empty())
        FreeUnreadableData();
    if (m_MeshHandle == 0 && s_MeshHandlePool != nullptr)
        m_MeshHandle = s_MeshHandlePool->AllocateIndex();
}

void Mesh::FreeUnreadableData()
{
    // Other holders keep the full data; only this mesh's own instance is emptied.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeData();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_dealloc();
}

// Gives the owner a mesh of its own. One already made for this owner is returned as it is; one
// that still has vertex data is copied, so Cube becomes Cube Instance; for null an empty mesh
// named after the owner is created. Null comes back only when that creation fails.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_InstantiationOwner == owner.GetInstanceID())
        return mesh;
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = NewObject<Mesh>();
        if (copy == nullptr)
            return mesh;
        CopySerialized(*mesh, *copy);
        core::string name(mesh->GetName());
        name += " Instance";
        copy->SetName(name.c_str());
        copy->m_InstantiationOwner = owner.GetInstanceID();
        return copy;
    }
    if (mesh == nullptr)
    {
        mesh = NewObject<Mesh>();
        if (mesh == nullptr)
            return nullptr;
    }
    mesh->Reset();
    mesh->SetName(owner.GetName());
    mesh->m_InstantiationOwner = owner.GetInstanceID();
    // Runs the load steps by hand, which also give the mesh its render-node handle.
    mesh->OnAfterLoad(kAfterLoadCreated);
    return mesh;
}
