/*
 * Keeps index and vertex data in Metal buffers that the CPU writes directly, and makes the vertex
 * declarations for the Metal cache. Update allocates or refills the copies; BeginWrite then picks
 * the frame's copy and returns memory in it, and EndWrite closes the range on that same copy.
 */
#include "Runtime/GfxDevice/metal/BuffersMetal.h"

#include <cstring>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
// The layer refuses empty buffers; an empty engine buffer simply has no storage.
MTLBuffer* NewLayerBuffer(MTLDevice& device, size_t size, const void* data)
{
    if (size == 0)
        return nullptr;
    return data != nullptr ? device.newBufferWithBytes(data, size) : device.newBufferWithLength(size);
}
} // namespace

void BufferMetalImpl::Recreate()
{
    m_Copies[m_CurrentCopy].buffer = MTLRef<MTLBuffer>::adopt(NewLayerBuffer(m_Device, GetBufferSize(), nullptr));
}

bool BufferMetalImpl::Update(int usageMode, int dataKind, size_t size, const void* data)
{
    const bool dynamic = usageMode != 0;
    const int fill = dynamic ? kCopyCount : 1;
    // Modes 1 and 2 keep copies of an unchanged size; every other mode, and any change of mode, starts over.
    const bool recreate = !m_Updated || usageMode != GetUsageMode() || (usageMode != 1 && usageMode != 2);
    bool made = true;
    for (int i = 0; i < fill; ++i)
    {
        Copy& copy = m_Copies[i];
        // In mode 1 with 256 bytes, a second Update of 256 bytes refills the four existing
        // buffers, while one of 300 bytes replaces them all.
        if (!copy.buffer || copy.buffer->length() != size || recreate)
        {
            copy.buffer = MTLRef<MTLBuffer>::adopt(NewLayerBuffer(m_Device, size, data));
            // A null buffer counts as a failure only when bytes were asked for, since size 0
            // yields null on purpose.
            made = made && (copy.buffer || size == 0);
        }
        else if (data != nullptr)
        {
            std::memcpy(copy.buffer->contents(), data, size);
        }
        copy.mappedOffset = copy.mappedSize = -1;
    }
    for (int i = fill; i < kCopyCount; ++i)
        m_Copies[i] = Copy{};
    // A static buffer has storage in copy 0 alone, so an index left over from dynamic use would
    // select an empty copy.
    if (!dynamic)
        m_CurrentCopy = 0;
    m_Dynamic = dynamic;
    m_Updated = true;
    SetBufferSize(made && m_Copies[0].buffer ? static_cast<size_t>(m_Copies[0].buffer->length()) : 0);
    SetUsageMode(usageMode);
    SetDataKind(dataKind);
    return made;
}

void* BufferMetalImpl::BeginWrite(size_t offset, size_t size, int32_t frameNumber, int32_t completedFrameNumber)
{
    // The first write of a frame moves on, for example from copy 3 to copy 0. If that copy is
    // stamped 6 and only frame 5 has completed, it is duplicated; once 6 has completed, it is
    // reused.
    if (m_Dynamic && m_LastFrame != frameNumber)
    {
        m_LastFrame = frameNumber;
        m_CurrentCopy = (m_CurrentCopy + 1) % kCopyCount;
        Copy& next = m_Copies[m_CurrentCopy];
        // The GPU may still read this copy: write a duplicate instead of waiting for it.
        if (completedFrameNumber < next.frameStamp && next.buffer)
            next.buffer = MTLRef<MTLBuffer>::adopt(m_Device.newBufferWithBytes(next.buffer->contents(), next.buffer->length()));
        next.frameStamp = frameNumber;
    }
    Copy& copy = m_Copies[m_CurrentCopy];
    // Checking the offset first keeps the subtraction from wrapping: with length 100 and offset
    // 80, 20 bytes fit and 30 give null.
    if (!copy.buffer || offset > copy.buffer->length() || size > copy.buffer->length() - offset)
        return nullptr;
    copy.mappedOffset = static_cast<int64_t>(offset);
    copy.mappedSize = static_cast<int64_t>(size);
    return static_cast<uint8_t*>(copy.buffer->contents()) + offset;
}

void BufferMetalImpl::EndWrite()
{
    // Shared memory: nothing to flush.
    m_Copies[m_CurrentCopy].mappedOffset = -1;
    m_Copies[m_CurrentCopy].mappedSize = -1;
}

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    // Must happen here: once the base destructor runs, this class's DestroyVertexDeclaration can
    // no longer be reached.
    Clear();
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    static_assert(sizeof(VertexDeclarationMetal::channels) == sizeof(layout.channels), "eight 4-byte channel records");
    VertexDeclarationMetal* declaration = TAVIX_NEW(VertexDeclarationMetal, MemoryLabel::GfxDevice);
    std::memcpy(declaration->channels, layout.channels, sizeof(layout.channels));
    return declaration;
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The downcast holds because the cache's entries come from CreateVertexDeclaration above,
    // which also allocates under the same label.
    VertexDeclarationMetal* metal = static_cast<VertexDeclarationMetal*>(declaration);
    TAVIX_DELETE(metal, MemoryLabel::GfxDevice);
}
