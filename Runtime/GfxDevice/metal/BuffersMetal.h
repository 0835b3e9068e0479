#pragma once

#include <cstdint>

#include "Platform/Metal/MetalResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class MTLDevice;

// The engine's index or vertex buffer as layer buffers. A static buffer (usage mode 0) has one copy;
// a dynamic one has four, rotated at most once a frame by the first write of the frame, so that the
// CPU fills one copy while the GPU still reads the others. Render thread only.
class BufferMetalImpl : public GfxBuffer
{
public:
    static constexpr int kCopyCount = 4;

    struct Copy
    {
        MTLRef<MTLBuffer> buffer;
        int64_t mappedOffset = -1;
        int64_t mappedSize = -1;
        int32_t frameStamp = 0; // the frame that last took the copy into use
    };

    BufferMetalImpl(MTLDevice& device, GfxBufferTarget target) : GfxBuffer(target), m_Device(device) {}
    ~BufferMetalImpl() override = default;

    // Replaces the current copy's buffer by a new one of the buffer's size, without contents.
    virtual void Recreate();

    // Fills the copies the mode needs (data may be null: sized buffers without contents). False when
    // a layer buffer could not be made; the buffer then has size 0 and draws nothing.
    bool Update(int usageMode, int dataKind, size_t size, const void* data);
    // Memory for [offset, offset + size) of the current copy, after the frame's rotation; null when
    // the range leaves the buffer or there is no storage.
    void* BeginWrite(size_t offset, size_t size, int32_t frameNumber, int32_t completedFrameNumber);
    void EndWrite();

    MTLBuffer* CurrentBuffer() const { return m_Copies[m_CurrentCopy].buffer.get(); }
    const Copy& CopyAt(int index) const { return m_Copies[index]; }
    int CurrentCopy() const { return m_CurrentCopy; }
    bool IsDynamic() const { return m_Dynamic; }

private:
    MTLDevice& m_Device;
    Copy m_Copies[kCopyCount];
    bool m_Dynamic = false;
    bool m_Updated = false;
    int32_t m_CurrentCopy = 0;
    int32_t m_LastFrame = -1;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
