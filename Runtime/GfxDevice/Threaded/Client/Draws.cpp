/*
 * Passes draws, geometry jobs and dynamic batches to the back-end, with client buffers and
 * declarations swapped for real ones in direct mode and left as they are in commands. Most
 * operations here test m_Threaded, while the null-geometry draws test m_Serializing. Batching is a
 * sequence of begin, add and end; unthreaded, the base class runs it on this object. Geometry job
 * fences live in a versioned pool on the client, and the back-end is told only the slot index when
 * one ends.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <cstring>

#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

// The client's draws, vertex declarations, the device batcher, geometry jobs, the transient store's
// frames and procedural draws.

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // The declaration belongs to the client's cache, which is why DrawBuffers resolves it before a
    // direct call. Without a cache the result is null.
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    return cache != nullptr ? cache->GetVertexDeclaration(layout) : nullptr;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    // Runs ahead of the mode test, so direct and threaded draws both get it.
    BeforeDrawCall();
    if (!m_Threaded)
    {
        if (m_Device == nullptr)
            return;
        VertexStreamSource real[kVertexStreamCount];
        // Limited to the size of the local array, so streams beyond kVertexStreamCount are not
        // passed to the back-end.
        const int count = streamCount < kVertexStreamCount ? streamCount : kVertexStreamCount;
        for (int i = 0; i < count; ++i)
            real[i] = VertexStreamSource{RealBufferOf(streams[i].buffer), streams[i].stride};
        m_Device->DrawBuffers(RealBufferOf(indexBuffer), real, count, ranges, rangeCount, ResolveVertexDeclaration(*m_Device, declaration),
                              channels);
        return;
    }
    CmdDrawBuffers c;
    c.record.indexBuffer = static_cast<ThreadedBuffer*>(indexBuffer);
    c.record.streamCount = streamCount;
    c.record.rangeCount = rangeCount;
    c.record.declaration = declaration;
    c.record.channelsWord = channels.channelMask;
    // The command points at the caller's arrays instead of copying them, so they must stay valid
    // at least while Write runs.
    c.streams = streams;
    c.ranges = ranges;
    Write<kGfxCmdDrawBuffers>(c);
}

void GfxDeviceClient::CountSetPassCall()
{
    // The client keeps its own count in both modes; the call is then passed on so that the
    // back-end can count it too.
    m_Stats.GetCounters().setPassCalls++;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->CountSetPassCall());
    Write<kGfxCmdCountSetPassCall>();
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobInstruction* instructions, int count)
{
    if (function == nullptr || instructions == nullptr || count <= 0)
        return;
    if (!m_Threaded)
    {
        if (m_Device != nullptr)
            ScheduleGeometryJobsOnRealBuffers(*m_Device, function, instructions, count);
        return;
    }
    // The array is reinterpreted, not converted, so both structs need the same size for each
    // element to line up. The assertion checks the size only; field order and types must be kept
    // equal by hand.
    static_assert(sizeof(CmdScheduleGeometryJobs::Instruction) == sizeof(GeometryJobInstruction));
    CmdScheduleGeometryJobs c;
    c.function = reinterpret_cast<void*>(function);
    c.count = static_cast<uint32_t>(count);
    c.instructions = reinterpret_cast<const CmdScheduleGeometryJobs::Instruction*>(instructions);
    Write<kGfxCmdScheduleGeometryJobs>(c);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* function, GeometryJobFinishFunc* finish,
                                                     const DynamicVBOGeometryJob* jobs, int count, GfxPrimitiveType topology,
                                                     DynamicVBOChunkHandle* outChunk)
{
    if (outChunk == nullptr)
        return;
    // The output is set before anything can fail. Direct mode starts from a default handle, which
    // remains if there is no device; threaded mode takes a new handle from the client's store, so
    // the caller has one before the job is scheduled.
    if (!m_Threaded)
    {
        *outChunk = DynamicVBOChunkHandle();
        if (m_Device != nullptr)
            m_Device->ScheduleDynamicVBOGeometryJobs(function, finish, jobs, count, topology, outChunk);
        return;
    }
    *outChunk = static_cast<ThreadedDynamicVBO&>(GetDynamicVBO()).CreateJobChunkHandle();
    // Tested after the handle is made, so an empty job list still gives the caller a chunk handle
    // but writes no command.
    if (function == nullptr || jobs == nullptr || count <= 0)
        return;
    CmdScheduleDynamicVBOJobs c;
    c.function = reinterpret_cast<void*>(function);
    c.finish = reinterpret_cast<void*>(finish);
    c.count = static_cast<uint32_t>(count);
    c.jobs = const_cast<DynamicVBOGeometryJob*>(jobs);
    c.topology = static_cast<uint32_t>(topology);
    // The handle is copied byte for byte into the command, so the command names the same chunk as
    // the caller's handle. A change in the handle's size has to be matched in the command.
    static_assert(sizeof(c.chunk) == sizeof(DynamicVBOChunkHandle));
    std::memcpy(c.chunk.bytes, static_cast<const void*>(outChunk), sizeof(c.chunk));
    Write<kGfxCmdScheduleDynamicVBOGeometryJobs>(c);
}

// Fences the pool does not hold as live (never handed out, or ended before) end nothing.
void GfxDeviceClient::EndGeometryJob(uint32_t fence)
{
    VersionedHandlePool& fences = GetGeometryJobFences();
    // The whole fence is checked, version included, because the index alone cannot tell an old
    // fence from a newer one in the same slot.
    if (!fences.IsValid(fence))
        return;
    fences.Free(fence);
    // The mask drops the version bits and leaves the slot, which is all EndGeometryJobAt and the
    // command take.
    const uint32_t index = fence & VersionedHandlePool::kIndexMask;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->EndGeometryJobAt(index));
    Write<kGfxCmdEndGeometryJob>({index});
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    // Freeing them all makes outstanding fences invalid, so a later EndGeometryJob on one of them
    // returns without reaching the back-end.
    GetGeometryJobFences().FreeAll();
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->EndEveryGeometryJob());
    Write<kGfxCmdEndAllGeometryJobs>();
}

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t availableChannels, uint32_t stride,
                                           VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                                           GfxPrimitiveType topology)
{
    if (!m_Threaded)
    {
        // The base class is called, not m_Device, so the batch is gathered on this object. All
        // three batching methods must take the same branch, or a batch would be split between the
        // two paths.
        GfxDevice::BeginDynamicBatching(channels, availableChannels, stride, declaration, maxVertices, maxIndices, topology);
        return;
    }
    CmdBeginDynamicBatching c;
    c.record.channelsWord = channels.channelMask;
    c.record.availableChannels = availableChannels;
    c.record.stride = stride;
    c.record.declaration = declaration;
    c.record.maxVertices = maxVertices;
    c.record.maxIndices = maxIndices;
    c.record.topology = static_cast<uint32_t>(topology);
    Write<kGfxCmdBeginDynamicBatching>(c);
}

void GfxDeviceClient::AddDynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexSource& vertices, uint32_t firstVertex,
                                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags)
{
    if (!m_Threaded)
    {
        GfxDevice::AddDynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    CmdAddDynamicBatchMesh c;
    // The record stores the address of the indices, not the indices themselves, so they must
    // remain readable at least until Write returns.
    c.record = {matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags};
    Write<kGfxCmdAddDynamicBatchMesh>(c);
}

void GfxDeviceClient::EndDynamicBatching(TransformType type)
{
    if (!m_Threaded)
    {
        GfxDevice::EndDynamicBatching(type);
        return;
    }
    // The batch draws with the identity world matrix; the client's own matrix state follows it.
    SetWorldMatrixAndType(Matrix4x4f::identity, type);
    Write<kGfxCmdEndDynamicBatching>({static_cast<uint32_t>(type)});
}

void GfxDeviceClient::DynamicVBONewFrame(int frame)
{
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->DynamicVBONewFrame(frame));
    Write<kGfxCmdDynamicVBONewFrame>({frame});
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // This family is queued whenever m_Serializing is set, whatever m_Threaded says. The two flags
    // are separate, so swapping the macro would change when a draw is recorded.
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawNullGeometry(topology, vertexCount, instanceCount));
    Write<kGfxCmdDrawNullGeometry>({static_cast<uint32_t>(topology), vertexCount, instanceCount});
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawNullGeometryIndirect(topology, args, offset));
    Write<kGfxCmdDrawNullGeometryIndirect>({static_cast<uint32_t>(topology), args, offset});
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                              int firstIndex)
{
    // The real index buffer is looked up only on the direct path; the command below takes the
    // proxy, whose real buffer may still be waiting to be made.
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), indexCount, instanceCount, firstIndex));
    Write<kGfxCmdDrawIndexedNullGeometry>(
        {static_cast<uint32_t>(topology), static_cast<ThreadedBuffer*>(indexBuffer), indexCount, instanceCount, firstIndex});
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                                      uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), args, offset));
    // The arguments buffer is named by its id, which needs no translation, unlike the index buffer
    // beside it.
    Write<kGfxCmdDrawIndexedNullGeometryIndirect>({static_cast<uint32_t>(topology), static_cast<ThreadedBuffer*>(indexBuffer), args, offset});
}
