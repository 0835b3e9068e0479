#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
void CopyHandle(uint8_t (&bytes)[24], const DynamicVBOChunkHandle& handle)
{
    std::memcpy(bytes, &handle, sizeof(handle));
}
} // namespace

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_VertexStaging(MemoryLabel::TempAlloc), m_IndexStaging(MemoryLabel::TempAlloc)
{
}

DynamicVBO& ThreadedDynamicVBO::BackEndStore()
{
    return m_Client.GetBackEnd()->GetDynamicVBO();
}

void ThreadedDynamicVBO::FreeStaging()
{
    m_VertexStaging.clear_dealloc();
    m_IndexStaging.clear_dealloc();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                                  DynamicVBOChunkHandle* handle)
{
    if (handle == nullptr)
        return false;
    if (!m_Client.IsSerializing())
        return m_Client.GetBackEnd() != nullptr && BackEndStore().GetChunk(stride, maxVertices, maxIndices, topology, handle);
    m_Stride = stride;
    m_Topology = static_cast<uint32_t>(topology);
    *handle = CreateChunkHandle();
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * maxVertices;
    if (vertexBytes > UINT32_MAX)
        return false;
    bool ok = true;
    if (maxVertices > 0)
    {
        m_VertexStaging.resize_uninitialized(static_cast<size_t>(vertexBytes));
        handle->vertexData = m_VertexStaging.data();
        ok = handle->vertexData != nullptr;
    }
    if (maxIndices > 0)
    {
        m_IndexStaging.resize_uninitialized(maxIndices);
        handle->indexData = m_IndexStaging.data();
        ok = ok && handle->indexData != nullptr;
    }
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    if (!m_Client.IsSerializing())
    {
        if (m_Client.GetBackEnd() != nullptr)
            BackEndStore().ReleaseChunk(handle, vertices, indices);
        return;
    }
    m_LastVertexCount = vertices;
    m_LastIndexCount = indices;
    // More than was asked for never existed in the staging.
    const bool tooMany = static_cast<uint64_t>(vertices) * m_Stride > m_VertexStaging.size() || indices > m_IndexStaging.size();
    if (vertices == 0 || (indices == 0 && !m_IndexStaging.empty()) || tooMany)
    {
        FreeStaging();
        handle.vertexData = handle.indexData = nullptr;
        return;
    }
    CmdDynamicVBOChunkDraw c;
    c.record.stride = m_Stride;
    c.record.vertexCount = vertices;
    c.record.indexCount = indices;
    c.record.topology = m_Topology;
    CopyHandle(c.record.chunk, handle);
    if (m_Client.Write(kGfxCmdDynamicVBOChunkDraw, c))
    {
        ProducerConsumerBuffer& stream = m_Client.GetMainStream();
        stream.WriteStreamingData(m_VertexStaging.data(), m_Stride * vertices, 4, kGfxStreamPieceSize);
        if (indices > 0)
            stream.WriteStreamingData(m_IndexStaging.data(), 2 * indices, 4, kGfxStreamPieceSize);
        m_Client.Writer().Publish();
    }
    FreeStaging();
    handle.vertexData = handle.indexData = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice* backEnd = m_Client.GetBackEnd();
        if (backEnd != nullptr)
            BackEndStore().DrawChunk(handle, channels, availableChannels, ResolveVertexDeclaration(*backEnd, declaration), ranges,
                                     rangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    const bool ranged = ranges != nullptr && rangeCount > 0;
    if ((ranged ? ranges[0].vertexCount : m_LastVertexCount) == 0)
        return;
    CmdDynamicVBORangeDraw c;
    c.record.channelsWord = channels.channelMask;
    c.record.availableChannels = availableChannels;
    c.record.declaration = declaration;
    CopyHandle(c.record.chunk, handle);
    c.record.rangeCount = ranged ? static_cast<uint32_t>(rangeCount) : 0u;
    static_assert(sizeof(DynamicVBOChunkRange) == sizeof(CmdDynamicVBORangeDraw::Range), "ranges as the stream holds them");
    c.ranges = ranged ? reinterpret_cast<const CmdDynamicVBORangeDraw::Range*>(ranges) : nullptr;
    m_Client.Write(kGfxCmdDynamicVBORangeDraw, c);
}
