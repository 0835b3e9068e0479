/*
 * Wraps GL buffers and recycles them through a pool, so that storage is reused only after the GPU
 * is done with it. Acquire hands out a free or new buffer, its user fills it and calls
 * RecordRender when drawing with it, and Release returns it to a free list or, while still in use,
 * to the pending list. AdvanceFrame drives the rest: it learns which frames are complete, moves
 * pending buffers to the free lists and prunes idle ones. Both classes share the pool's frame
 * counter, against which the stamps in each buffer are compared.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <cmath>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
BufferManagerGLES* s_BufferManager = nullptr;

constexpr uint32_t kInvalidTargetKind = 0xDEADDEADu;
} // namespace

uint32_t GetBufferTargetKind(uint32_t usage)
{
    // Kind 2 needs copy-target support. Without it index usages fall back to 0 and the others to
    // 1; bindBuffersToOwnTarget forces that same choice for vertex and index usages, so usage 5
    // gives 0 with the flag set even if copy targets exist.
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    if (usage <= 2)
        return g.bindBuffersToOwnTarget ? 1u : g.hasCopyBufferTargets ? 2u : 1u;
    if (usage == 3 || (usage >= 7 && usage <= 10))
        return g.hasCopyBufferTargets ? 2u : 1u;
    if (usage >= 4 && usage <= 6)
        return g.bindBuffersToOwnTarget ? 0u : g.hasCopyBufferTargets ? 2u : 0u;
    return kInvalidTargetKind;
}

// --- DataBufferGLES ---

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, uint32_t size, uint32_t usage, bool clear)
    : m_Manager(manager), m_Size(size), m_Usage(usage)
{
    if (usage >= kBufferUsageCount)
    {
        ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d", static_cast<int>(usage));
        m_GLUsage = GL_DYNAMIC_DRAW;
    }
    else
        m_GLUsage = GetGLBufferUsage(static_cast<int>(usage));
    // Clearing needs storage, so it is allocated now. Otherwise no GL buffer exists until the
    // first Allocate, Upload, Map or CopyFrom.
    if (clear)
    {
        Allocate(size, nullptr);
        gGLESApi->ClearBuffer(m_Buffer, static_cast<int>(GetBufferTargetKind(m_Usage)), 0, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    // The pool can outlive the API layer, and then there is nothing left to delete the GL buffer
    // with.
    if (m_Buffer != 0 && gGLESApi != nullptr)
        gGLESApi->DeleteBuffer(m_Buffer);
}

void DataBufferGLES::Allocate(uint32_t size, const void* data)
{
    // An invalid usage is treated as dynamic data, so it binds as a copy-target buffer would.
    const uint32_t kind = m_Usage < kBufferUsageCount ? GetBufferTargetKind(m_Usage) : GetBufferTargetKind(3);
    // An existing buffer gets new storage under the same GL name and loses its old contents.
    if (m_Buffer != 0 && m_Buffer != kGLInvalidBinding)
        gGLESApi->BufferData(m_Buffer, static_cast<int>(kind), size, data, m_GLUsage);
    else
        m_Buffer = gGLESApi->CreateBuffer(static_cast<int>(kind), size, data, m_GLUsage);
    m_Size = size;
    m_AllocatedFrame = m_Manager.GetFrameCounter();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(uint32_t size)
{
    // Only grows: a buffer of 256 bytes asked for 100 stays as it is, while asked for 300 it is
    // reallocated and its contents are lost.
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(uint32_t offset, uint32_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload that covers the whole buffer creates and fills it in one GL call. A
        // partial one needs the full storage first, then writes its range.
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr)
        gGLESApi->BufferSubData(m_Buffer, static_cast<int>(GetBufferTargetKind(m_Usage)), offset, size, data);
    m_LastUpdateFrame = m_Manager.GetFrameCounter();
}

void* DataBufferGLES::Map(uint32_t offset, uint32_t length, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Remembered for Unmap, which counts a mapping as an update unless it was for reading only.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return gGLESApi->MapBufferRange(m_Buffer, static_cast<int>(GetBufferTargetKind(m_Usage)), offset, length, access);
}

void DataBufferGLES::FlushMappedRange(uint32_t offset, uint32_t length)
{
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        gGLESApi->FlushMappedBufferRange(m_Buffer, static_cast<int>(GetBufferTargetKind(m_Usage)), offset, length);
}

void DataBufferGLES::Unmap()
{
    gGLESApi->UnmapBuffer(m_Buffer, static_cast<int>(GetBufferTargetKind(m_Usage)));
    if (!m_ReadOnlyMapping)
        m_LastUpdateFrame = m_Manager.GetFrameCounter();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, uint32_t sourceOffset, uint32_t destinationOffset,
                              uint32_t size)
{
    // Only the destination is allocated on demand; the source must already have its GL buffer.
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    gGLESApi->CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, destinationOffset, size);
    m_LastUpdateFrame = m_Manager.GetFrameCounter();
}

void DataBufferGLES::RecordUpdate()
{
    m_LastUpdateFrame = m_Manager.GetFrameCounter();
}

void DataBufferGLES::RecordRender()
{
    m_LastRenderFrame = m_Manager.GetFrameCounter();
    // Tells AdvanceFrame that this frame needs a fence.
    m_Manager.m_RenderedSinceFence = true;
}

void DataBufferGLES::Release()
{
    m_Manager.Release(this);
}

bool DataBufferGLES::IsInUse() const
{
    // A buffer rendered in frame 7 is in use while the completed frame is 6 and free once it
    // reaches 7. One never rendered has stamp 0, which no completed frame is below.
    return m_Manager.GetFrameCounter() >= m_LastRenderFrame && m_Manager.GetCompletedFrame() < m_LastRenderFrame;
}

// --- BufferManagerGLES ---

BufferManagerGLES::~BufferManagerGLES()
{
    ReleaseAll();
}

DataBufferGLES* BufferManagerGLES::Acquire(uint32_t size, uint32_t usage, bool clear)
{
    if (usage < kBufferUsageCount)
    {
        std::multimap<uint32_t, DataBufferGLES*>& free = m_Free[usage];
        // The smallest free buffer that is large enough. A request for 100 bytes accepts 100 to
        // 149; a larger one is left for bigger requests. The buffer keeps its own size and, unless
        // cleared, its old contents.
        const auto it = free.lower_bound(size);
        if (it != free.end() && it->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = it->second;
            free.erase(it);
            if (clear)
                gGLESApi->ClearBuffer(buffer->m_Buffer, static_cast<int>(GetBufferTargetKind(usage)), 0, buffer->m_Size);
            return buffer;
        }
    }
    return TAVIX_NEW(DataBufferGLES, MemoryLabel::GfxDevice, *this, size, usage, clear);
}

void BufferManagerGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInUse() || buffer->m_Usage >= kBufferUsageCount)
    {
        // A buffer of an invalid usage has no free list; it waits in the pending list until ReleaseAll.
        m_PendingRelease.push_back(buffer);
        return;
    }
    m_Free[buffer->m_Usage].emplace(buffer->m_Size, buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    // 1. Which frames has the GPU finished?
    if (GetGraphicsCaps().gles.hasFenceSync && gGLESApi != nullptr && gGLESApi->glFenceSync != nullptr)
    {
        size_t done = 0;
        // A timeout of 0 only polls. Fences are stored in frame order, so the loop stops at the
        // first one not signalled: if those of frames 5 and 8 have signalled and that of 9 has
        // not, the completed frame becomes 8.
        while (done < m_Fences.size() && TAVIX_GL_CHECK(gGLESApi->glClientWaitSync(m_Fences[done].sync, 0, 0)) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[done].frame;
            TAVIX_GL_CHECK(gGLESApi->glDeleteSync(m_Fences[done].sync));
            ++done;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(done));
        // A frame in which no buffer was rendered holds nothing to wait for: no fence (they cost a
        // driver flush), and the completed frame still jumps ahead with the next fence that signals.
        if (m_RenderedSinceFence)
            m_Fences.push_back(Fence{TAVIX_GL_CHECK(gGLESApi->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)), m_FrameCounter});
        m_RenderedSinceFence = false;
    }
    else
        m_CompletedFrame += 1;

    // Stepped after the fence is made, so the fence carries the number of the frame that just
    // ended. Without fences both counters rise together from 4 and 0, so a buffer rendered in
    // frame 4 is released by the fourth call.
    m_FrameCounter += 1;

    for (size_t i = 0; i < m_PendingRelease.size();)
    {
        DataBufferGLES* buffer = m_PendingRelease[i];
        if (buffer->IsInUse() || buffer->m_Usage >= kBufferUsageCount)
        {
            ++i;
            continue;
        }
        m_Free[buffer->m_Usage].emplace(buffer->m_Size, buffer);
        // The last element fills the gap, so i stays put to examine it next.
        m_PendingRelease[i] = m_PendingRelease.back();
        m_PendingRelease.pop_back();
    }

    // 4. Large buffers cost more to keep idle: they go after fewer frames.
    if (m_FrameCounter % 10 != 0)
        return;
    for (std::multimap<uint32_t, DataBufferGLES*>& free : m_Free)
    {
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idle = static_cast<float>(m_FrameCounter - buffer->m_LastRenderFrame);
            // Size counts as extra idle frames, up to 50. A tiny buffer goes after about 59 frames
            // without rendering, one of 60000 bytes after about 49, and one of 300000 or more
            // after about 9, each at the next frame number divisible by ten.
            const float sizeWeight = std::fmin(static_cast<float>(buffer->m_Size) * 0.00016666666f, 50.0f);
            if (idle + sizeWeight >= 59.0f && !buffer->IsInUse())
            {
                DeleteBuffer(buffer);
                it = free.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::ReleaseAll()
{
    // Deletes without asking IsInUse. Buffers still held by users are in neither list and stay
    // alive, but they refer to this pool, so they must be released before it is destroyed.
    for (DataBufferGLES* buffer : m_PendingRelease)
        DeleteBuffer(buffer);
    m_PendingRelease.clear();
    for (std::multimap<uint32_t, DataBufferGLES*>& free : m_Free)
    {
        for (auto& entry : free)
            DeleteBuffer(entry.second);
        free.clear();
    }
    if (gGLESApi != nullptr && gGLESApi->glDeleteSync != nullptr)
    {
        for (const Fence& fence : m_Fences)
            TAVIX_GL_CHECK(gGLESApi->glDeleteSync(fence.sync));
    }
    m_Fences.clear();
}

void BufferManagerGLES::DeleteBuffer(DataBufferGLES* buffer)
{
    TAVIX_DELETE(buffer, MemoryLabel::GfxDevice);
}

BufferManagerGLES& GetBufferManager()
{
    if (s_BufferManager == nullptr)
        s_BufferManager = TAVIX_NEW(BufferManagerGLES, MemoryLabel::GfxDevice);
    return *s_BufferManager;
}

void DestroyBufferManager()
{
    if (s_BufferManager == nullptr)
        return;
    // The destructor runs ReleaseAll, which needs the API layer still present for the GL buffers
    // and fences to be deleted.
    TAVIX_DELETE(s_BufferManager, MemoryLabel::GfxDevice);
    s_BufferManager = nullptr;
}
