/*
 * Plays the buffer and skinning commands on the back-end device. A create command stores the
 * back-end object in the client's record, later commands reach it through that record, and a
 * delete command ends both, so the order of the stream keeps the pointers usable. Commands with a
 * payload read it with ReadBulkData, hand it to the device and only then call ReleaseBulkData.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"

// The worker's buffers and their writes, skin pose buffers, skinning and shared data.

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateIndexBuffer>(CmdBuffer& c)
{
    c.buffer->real = Device().CreateIndexBuffer();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateVertexBuffer>(CmdBuffer& c)
{
    c.buffer->real = Device().CreateVertexBuffer();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDeleteBuffer>(CmdBuffer& c)
{
    // A record without a back-end object has nothing to give back to the device, but the record
    // itself is freed either way.
    if (c.buffer->real != nullptr)
        Device().DeleteBuffer(c.buffer->real);
    TAVIX_DELETE(c.buffer, MemoryLabel::GfxThread);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateBuffer>(CmdUpdateBuffer& c)
{
    const CmdUpdateBuffer::Record& r = c.record;
    // Without data nothing is read from the stream, and the device gets a null pointer together
    // with the size.
    const void* data = r.hasData != 0 ? ReadBulkData(r.size, (r.flags & 1) != 0) : nullptr;
    Device().UpdateBuffer(r.buffer->real, r.usageMode, r.dataKind, static_cast<size_t>(r.size), data, r.flags);
    ReleaseBulkData();
}

// The staged bytes land in the real buffer only inside it.
template <>
void GfxDeviceWorker::Play<kGfxCmdEndBufferWrite>(CmdEndBufferWrite& c)
{
    const CmdEndBufferWrite::Record& r = c.record;
    // Read before the range check, so the payload leaves the stream even when the write is
    // refused.
    const void* data = ReadBulkData(r.size, false);
    GfxBuffer* real = r.buffer->real;
    const uint64_t capacity = real != nullptr ? real->GetBufferSize() : 0;
    // Size and offset are each held to the capacity before their sum is formed. With a capacity of
    // 256, offset 192 and size 64 end exactly at 256 and pass, while offset 200 and size 64 end at
    // 264 and are refused. A missing real buffer is refused even for an empty write.
    if (real != nullptr && r.size <= capacity && r.offset <= capacity && r.offset + r.size <= capacity)
    {
        // A null target skips both the copy and EndBufferWrite, so an end is sent only for a write
        // that began.
        if (void* target = Device().BeginBufferWrite(real, static_cast<size_t>(r.offset), static_cast<size_t>(r.size)))
        {
            std::memcpy(target, data, static_cast<size_t>(r.size));
            Device().EndBufferWrite(real, static_cast<size_t>(r.size));
        }
    }
    else
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
    }
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetBufferName>(CmdObjectName& c)
{
    Device().SetBufferName(RealBufferOf(static_cast<ThreadedBuffer*>(c.record.object)), static_cast<const char*>(c.name));
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReleaseSharedMeshData>(CmdSharedData& c)
{
    Device().ReleaseSharedMeshData(c.data);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReleaseSharedTextureData>(CmdSharedData& c)
{
    Device().ReleaseSharedTextureData(c.data);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdReleaseAsyncCommandArg>(CmdSharedData& c)
{
    Device().ReleaseAsyncCommandArg(c.data);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateGPUSkinPoseBuffer>(CmdPoseBuffer& c)
{
    c.poseBuffer->real = Device().CreateGPUSkinPoseBuffer();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDeleteGPUSkinPoseBuffer>(CmdPoseBuffer& c)
{
    if (c.poseBuffer->real != nullptr)
        Device().DeleteGPUSkinPoseBuffer(c.poseBuffer->real);
    TAVIX_DELETE(c.poseBuffer, MemoryLabel::GfxThread);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateSkinPoseBuffer>(CmdUpdateSkinPoses& c)
{
    const void* poses = ReadBulkData(sizeof(Matrix4x4f) * static_cast<uint64_t>(c.boneCount), false);
    Device().UpdateSkinPoseBuffer(c.poseBuffer->real, static_cast<const Matrix4x4f*>(poses), static_cast<int>(c.boneCount));
    ReleaseBulkData();
}

// The client's proxies become the real buffers.
template <>
void GfxDeviceWorker::Play<kGfxCmdSkinOnGPU>(CmdSkinOnGPU& c)
{
    const CmdSkinOnGPU::Record& r = c.record;
    GPUSkinningInfo info;
    info.sourceBuffer = RealBufferOf(r.source);
    info.sourceStride = r.sourceStride;
    info.boneBuffer = RealBufferOf(r.bones);
    info.destinationBuffer = RealBufferOf(r.destination);
    info.vertexCount = r.vertexCount;
    info.bonesPerVertex = r.bonesPerVertex;
    info.channelMask = r.channelMask;
    info.lastInBatch = r.lastInBatch != 0;
    // The pose buffer is optional: without a record the device gets null.
    Device().SkinOnGPU(info, r.poseBuffer != nullptr ? r.poseBuffer->real : nullptr);
    PublishReads();
}
