/*
 * Gives callers proxy buffers at once, whether or not the back-end has made the real ones. In
 * direct mode a call goes straight to m_Device with the proxy's real object; otherwise a command
 * carrying the proxy is written, and any payload follows it in the stream. Plain buffers choose
 * the path by m_Serializing, while pose buffers, skinning and shared data choose by m_Threaded. A
 * proxy is freed here only in direct mode, because commands already written may still name it.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

// The client's buffers and their write staging, skin pose buffers, skinning and shared data.

GfxBuffer* GfxDeviceClient::CreateBuffer(GfxBufferTarget target)
{
    const bool index = target == kGfxBufferTargetIndex;
    ThreadedBuffer* buffer = TAVIX_NEW(ThreadedBuffer, MemoryLabel::GfxThread, target);
    LinkBuffer(buffer);
    if (!m_Serializing)
    {
        // Without a device, real is not assigned, yet the caller still receives a linked proxy.
        if (m_Device != nullptr)
            buffer->real = index ? m_Device->CreateIndexBuffer() : m_Device->CreateVertexBuffer();
        return buffer;
    }
    if (index)
        Write<kGfxCmdCreateIndexBuffer>({buffer});
    else
        Write<kGfxCmdCreateVertexBuffer>({buffer});
    return buffer;
}

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBuffer(kGfxBufferTargetIndex);
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBuffer(kGfxBufferTargetVertex);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int flags)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    // The proxy keeps its own usage, kind and size in both modes, so BeginBufferWrite can learn
    // the size without asking the back-end.
    proxy->SetUsageMode(usageMode);
    proxy->SetDataKind(dataKind);
    proxy->SetBufferSize(size);
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateBuffer(proxy->real, usageMode, dataKind, size, data, flags));
    // The last field tells the reader whether bytes follow. It must agree with the condition on
    // WriteBulkData below, or the reader would take payload for commands.
    const CmdUpdateBuffer::Record record{proxy, usageMode, dataKind, static_cast<uint64_t>(size), flags, data != nullptr ? 1u : 0u};
    if (Write<kGfxCmdUpdateBuffer>({record}) && data != nullptr)
        WriteBulkData(data, size, static_cast<uint32_t>(flags));
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
        return m_Device != nullptr ? m_Device->BeginBufferWrite(proxy->real, offset, size) : nullptr;
    // Offset 0 with size 0 means the whole buffer: after an UpdateBuffer of 4096 bytes, a (0, 0)
    // write stages 4096. Direct mode passes the zeros on unchanged.
    if (offset == 0 && size == 0)
        size = proxy->GetBufferSize();
    // An empty buffer still gets a one-byte block, while stagingSize stays 0. The proxy has room
    // for one block, so each begin needs its end before the next begin.
    proxy->staging = static_cast<uint8_t*>(MemAlloc(size > 0 ? size : 1, 32, MemoryLabel::GfxThread, kAllocateOptionNone, "", __LINE__));
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->EndBufferWrite(proxy->real, bytesWritten);
        return;
    }
    // Only the bytes reported as written travel, taken from the start of the block. Begin at
    // offset 256 for 1024 bytes, then end with 100, sends offset 256 and 100 bytes. Ending with 0
    // sends nothing but still frees the block.
    if (bytesWritten != 0)
    {
        if (Write<kGfxCmdEndBufferWrite>({{proxy, proxy->stagingOffset, static_cast<uint64_t>(bytesWritten)}}))
            WriteBulkData(proxy->staging, bytesWritten, 0);
    }
    TAVIX_FREE(MemoryLabel::GfxThread, proxy->staging);
    proxy->staging = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    // Unlinked in both modes before the proxy is freed or handed to the delete command, so the
    // client's list never keeps a dying proxy.
    UnlinkBuffer(proxy);
    if (!m_Serializing)
    {
        if (m_Device != nullptr && proxy->real != nullptr)
            m_Device->DeleteBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        return;
    }
    Write<kGfxCmdDeleteBuffer>({proxy});
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetBufferName(RealBufferOf(buffer), name));
    WriteName<kGfxCmdSetBufferName>(buffer, name);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    // Unthreaded, the base class does the release rather than m_Device. Threaded, the release is
    // written behind the commands already in the stream that may use the data.
    if (!m_Threaded)
        return GfxDevice::ReleaseSharedMeshData(data);
    Write<kGfxCmdReleaseSharedMeshData>({data});
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return GfxDevice::ReleaseSharedTextureData(data);
    Write<kGfxCmdReleaseSharedTextureData>({data});
}

void GfxDeviceClient::ReleaseAsyncCommandArg(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return GfxDevice::ReleaseAsyncCommandArg(data);
    Write<kGfxCmdReleaseAsyncCommandArg>({data});
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = TAVIX_NEW(ThreadedGPUSkinPoseBuffer, MemoryLabel::GfxThread);
    if (!m_Threaded)
    {
        if (m_Device != nullptr)
            proxy->real = m_Device->CreateGPUSkinPoseBuffer();
        return proxy;
    }
    Write<kGfxCmdCreateGPUSkinPoseBuffer>({proxy});
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        if (m_Device != nullptr && proxy->real != nullptr)
            m_Device->DeleteGPUSkinPoseBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        return;
    }
    Write<kGfxCmdDeleteGPUSkinPoseBuffer>({proxy});
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* poses, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    proxy->boneCount = boneCount;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->UpdateSkinPoseBuffer(proxy->real, poses, boneCount));
    if (!Write<kGfxCmdUpdateSkinPoseBuffer>({proxy, static_cast<uint32_t>(boneCount)}))
        return;
    // The payload is sizeof(Matrix4x4f) times boneCount, so 50 bones at 64 bytes each send 3200
    // bytes. Publishing comes last so that the command and its poses go out together.
    WriteBulkData(poses, sizeof(Matrix4x4f) * static_cast<uint64_t>(boneCount), 0);
    CurrentWriter().Publish();
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer)
{
    ThreadedGPUSkinPoseBuffer* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        if (m_Device == nullptr)
            return;
        // The caller's info is const, so a copy takes the back-end's buffers in place of the
        // proxies.
        GPUSkinningInfo real = info;
        real.sourceBuffer = RealBufferOf(info.sourceBuffer);
        real.boneBuffer = RealBufferOf(info.boneBuffer);
        real.destinationBuffer = RealBufferOf(info.destinationBuffer);
        m_Device->SkinOnGPU(real, pose != nullptr ? pose->real : nullptr);
        return;
    }
    // The proxies go into the record unresolved, since their real objects may not exist yet when
    // the command is written.
    const CmdSkinOnGPU::Record record{static_cast<ThreadedBuffer*>(info.sourceBuffer), info.sourceStride, 0,
                                      static_cast<ThreadedBuffer*>(info.boneBuffer), pose,
                                      static_cast<ThreadedBuffer*>(info.destinationBuffer), info.vertexCount, info.bonesPerVertex,
                                      info.channelMask, static_cast<uint8_t>(info.lastInBatch ? 1 : 0), {}};
    Write<kGfxCmdSkinOnGPU>({record});
}
