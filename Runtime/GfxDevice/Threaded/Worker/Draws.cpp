/*
 * Turns draw and geometry commands back into device calls. Buffer and vertex declaration proxies
 * are resolved right before the call that uses them, and two helpers rebuild the channel set and
 * the chunk handle from the form they have in the stream. Dynamic batching depends on stream
 * order: the begin command carries the layout and the limits, the add commands carry only meshes,
 * and the end command closes the batch. Transient geometry also takes separate steps, one command
 * filling a chunk and another drawing ranges from a chunk handle.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include <cstring>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"

// The worker's draws, the device batcher, geometry jobs, the transient store and procedural draws.

namespace
{
// The stream carries the channels as one plain word, which becomes the whole mask.
ChannelAssigns ChannelsOf(uint32_t channelsWord)
{
    ChannelAssigns channels;
    channels.channelMask = channelsWord;
    return channels;
}

DynamicVBOChunkHandle ChunkOf(const uint8_t (&bytes)[24])
{
    // The record holds the handle as raw bytes, which need not be aligned for the handle's type,
    // so it is copied out and not cast in place. The size check stops the build if the handle no
    // longer fits the 24 bytes.
    static_assert(sizeof(DynamicVBOChunkHandle) == sizeof(bytes), "the chunk handle as the stream holds it");
    DynamicVBOChunkHandle handle;
    std::memcpy(static_cast<void*>(&handle), bytes, sizeof(handle));
    return handle;
}
} // namespace

// The proxies become the real buffers, the declaration proxy the back-end's declaration.
template <>
void GfxDeviceWorker::Play<kGfxCmdDrawBuffers>(CmdDrawBuffers& c)
{
    VertexStreamSource streams[kVertexStreamCount];
    // A larger count is cut to the places in the local array, so the loop stays inside it and the
    // device gets the cut count.
    const int count = c.record.streamCount < kVertexStreamCount ? c.record.streamCount : kVertexStreamCount;
    for (int i = 0; i < count; ++i)
        streams[i] = VertexStreamSource{RealBufferOf(c.streams[i].buffer), c.streams[i].stride};
    Device().DrawBuffers(RealBufferOf(c.record.indexBuffer), streams, count, c.ranges, c.record.rangeCount,
                         ResolveVertexDeclaration(Device(), c.record.declaration), ChannelsOf(c.record.channelsWord));
    // Published only after the draw, because the device call above still reads the ranges that
    // came with the command.
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCountSetPassCall>(CmdNone&)
{
    Device().CountSetPassCall();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdBeginDynamicBatching>(CmdBeginDynamicBatching& c)
{
    const CmdBeginDynamicBatching::Record& r = c.record;
    Device().BeginDynamicBatching(ChannelsOf(r.channelsWord), r.availableChannels, r.stride, ResolveVertexDeclaration(Device(), r.declaration),
                                  static_cast<size_t>(r.maxVertices), static_cast<size_t>(r.maxIndices),
                                  static_cast<GfxPrimitiveType>(r.topology));
}

template <>
void GfxDeviceWorker::Play<kGfxCmdAddDynamicBatchMesh>(CmdAddDynamicBatchMesh& c)
{
    const CmdAddDynamicBatchMesh::Record& r = c.record;
    // The record only names the vertices and indices, and no payload is read from the stream here,
    // so that memory must still hold the mesh when the worker gets to this command.
    Device().AddDynamicBatchMesh(r.matrix, r.vertices, r.firstVertex, r.vertexCount, r.indices, r.indexCount, r.transformFlags);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdEndDynamicBatching>(CmdEndDynamicBatching& c)
{
    Device().EndDynamicBatching(static_cast<TransformType>(c.transformType));
}

// The job fences are the client's pool: the back-end ends its job records without its own.
template <>
void GfxDeviceWorker::Play<kGfxCmdEndAllGeometryJobs>(CmdNone&)
{
    Device().EndEveryGeometryJob();
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdEndGeometryJob>(CmdGeometryJob& c)
{
    Device().EndGeometryJobAt(c.index);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdScheduleGeometryJobs>(CmdScheduleGeometryJobs& c)
{
    ScheduleGeometryJobsOnRealBuffers(Device(), reinterpret_cast<GeometryJobFunc*>(c.function),
                                      reinterpret_cast<const GeometryJobInstruction*>(c.instructions), static_cast<int>(c.count));
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdScheduleDynamicVBOGeometryJobs>(CmdScheduleDynamicVBOJobs& c)
{
    // The call takes a real handle object, so one is rebuilt here; the bytes in the command stay
    // as they were.
    DynamicVBOChunkHandle chunk = ChunkOf(c.chunk.bytes);
    Device().ScheduleDynamicVBOGeometryJobsInChunk(reinterpret_cast<GeometryJobFunc*>(c.function),
                                                   reinterpret_cast<GeometryJobFinishFunc*>(c.finish),
                                                   static_cast<const DynamicVBOGeometryJob*>(c.jobs), static_cast<int>(c.count),
                                                   static_cast<GfxPrimitiveType>(c.topology), chunk);
    PublishReads();
}

// The bytes go straight into the back-end's chunk; without one they are read and dropped, so the
// stream stays in step.
template <>
void GfxDeviceWorker::Play<kGfxCmdDynamicVBOChunkDraw>(CmdDynamicVBOChunkDraw& c)
{
    const CmdDynamicVBOChunkDraw::Record& r = c.record;
    DynamicVBOChunkHandle handle = ChunkOf(r.chunk);
    ProducerConsumerBuffer& stream = CurrentStream();
    // A device in an invalid state is not asked for its store. The null store makes filled false,
    // which leads to the read-and-drop path.
    DynamicVBO* store = Device().IsValidState() ? &Device().GetDynamicVBO() : nullptr;
    const bool filled = store != nullptr && store->GetChunk(r.stride, r.vertexCount, r.indexCount, static_cast<GfxPrimitiveType>(r.topology), &handle);
    // The handle still has the pointers that came in the record. They must be cleared, or the
    // reads below would write through them instead of dropping the bytes.
    if (!filled)
        handle.vertexData = handle.indexData = nullptr;
    // Sizes and order must match what the client wrote, or the commands after this one would be
    // misread. With 100 vertices of stride 32 this takes 3200 bytes, and 150 indices of two bytes
    // each then take 300.
    stream.ReadStreamingData(handle.vertexData, r.vertexCount * r.stride, 4, kGfxStreamPieceSize);
    if (r.indexCount != 0)
        stream.ReadStreamingData(handle.indexData, 2 * r.indexCount, 4, kGfxStreamPieceSize);
    // Only a chunk that GetChunk gave out is released, with the same counts it was asked for.
    if (filled)
        store->ReleaseChunk(handle, r.vertexCount, r.indexCount);
    stream.PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDynamicVBORangeDraw>(CmdDynamicVBORangeDraw& c)
{
    // In an invalid state the draw is left out, but the reads are still published, so the client's
    // view of the stream moves on.
    if (Device().IsValidState())
    {
        Device().GetDynamicVBO().DrawChunk(ChunkOf(c.record.chunk), ChannelsOf(c.record.channelsWord), c.record.availableChannels,
                                           ResolveVertexDeclaration(Device(), c.record.declaration),
                                           reinterpret_cast<const DynamicVBOChunkRange*>(c.ranges), static_cast<int>(c.record.rangeCount));
    }
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDynamicVBONewFrame>(CmdDynamicVBONewFrame& c)
{
    Device().DynamicVBONewFrame(c.frame);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDrawNullGeometry>(CmdDrawNullGeometry& c)
{
    Device().DrawNullGeometry(static_cast<GfxPrimitiveType>(c.topology), c.vertexCount, c.instanceCount);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDrawNullGeometryIndirect>(CmdDrawNullGeometryIndirect& c)
{
    Device().DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(c.topology), c.arguments, c.offset);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDrawIndexedNullGeometry>(CmdDrawIndexedNullGeometry& c)
{
    // Index buffers come as client proxies and are resolved even though this draw has no vertex
    // streams.
    Device().DrawIndexedNullGeometry(static_cast<GfxPrimitiveType>(c.topology), RealBufferOf(c.indexBuffer), c.indexCount, c.instanceCount,
                                     c.firstIndex);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDrawIndexedNullGeometryIndirect>(CmdDrawIndexedNullGeometryIndirect& c)
{
    // Only the index buffer goes through a proxy; the arguments buffer is passed on as it came.
    Device().DrawIndexedNullGeometryIndirect(static_cast<GfxPrimitiveType>(c.topology), RealBufferOf(c.indexBuffer), c.arguments, c.offset);
}
