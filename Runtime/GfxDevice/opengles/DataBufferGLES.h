#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class BufferManagerGLES;

// What a buffer holds: 0-2 vertex data, 4-6 index data (each static, dynamic, stream), 3 and 7-10 other
// buffers (8 constant buffers).
enum DataBufferUsageGLES : uint32_t
{
    kBufferUsageStaticVertex = 0,
    kBufferUsageDynamicVertex = 1,
    kBufferUsageStreamVertex = 2,
    kBufferUsageStaticIndex = 4,
    kBufferUsageDynamicIndex = 5,
    kBufferUsageStreamIndex = 6,
    kBufferUsageConstant = 8,
    kBufferUsageCount = 11,
};

// The binding target kind a usage binds with; 0xDEADDEAD for an invalid usage.
uint32_t GetBufferTargetKind(uint32_t usage);

// One GL buffer of the device. Made by the pool (BufferManagerGLES::Acquire), owned by its user until
// Release hands it back; only the pool deletes it. Frame numbers are the pool's.
class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, uint32_t size, uint32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Allocate(uint32_t size, const void* data);
    void EnsureSize(uint32_t size);
    void Upload(uint32_t offset, uint32_t size, const void* data);
    void* Map(uint32_t offset, uint32_t length, GLbitfield access);
    void FlushMappedRange(uint32_t offset, uint32_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, uint32_t sourceOffset, uint32_t destinationOffset, uint32_t size);
    void RecordUpdate();
    void RecordRender();
    // Back to the pool; the caller no longer uses it.
    void Release();

    uint32_t GetBuffer() const { return m_Buffer; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t GetAllocatedFrame() const { return m_AllocatedFrame; }
    uint32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }
    uint32_t GetLastRenderFrame() const { return m_LastRenderFrame; }
    // Whether the GPU may still read it: rendered in a frame the GPU has not finished.
    bool IsInUse() const;

private:
    friend class BufferManagerGLES;

    BufferManagerGLES& m_Manager;
    uint32_t m_Buffer = 0;
    uint32_t m_Size = 0;
    uint32_t m_Usage = 0;
    GLenum m_GLUsage = 0;
    bool m_Allocated = false;
    bool m_ReadOnlyMapping = false;
    uint32_t m_AllocatedFrame = 0;
    uint32_t m_LastUpdateFrame = 0;
    uint32_t m_LastRenderFrame = 0;
};

// The process-wide pool of GL buffers. A released buffer the GPU may still read waits until the frame it
// was last rendered in is known complete (a fence per frame that rendered buffers; without fences, one
// frame per AdvanceFrame); reuse takes the best-fitting free buffer of the usage with at most 50 % slack;
// idle buffers are pruned every tenth frame, large ones sooner. Device thread only.
class BufferManagerGLES
{
public:
    static constexpr uint32_t kFirstFrame = 4;

    ~BufferManagerGLES();

    DataBufferGLES* Acquire(uint32_t size, uint32_t usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Once per presented frame.
    void AdvanceFrame();
    // Deletes every pending and free buffer.
    void ReleaseAll();

    uint32_t GetFrameCounter() const { return m_FrameCounter; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPendingCount() const { return m_PendingRelease.size(); }
    size_t GetFreeCount(uint32_t usage) const { return usage < kBufferUsageCount ? m_Free[usage].size() : 0; }
    size_t GetFenceCount() const { return m_Fences.size(); }

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };

    void DeleteBuffer(DataBufferGLES* buffer);

    uint32_t m_FrameCounter = kFirstFrame;
    std::vector<DataBufferGLES*> m_PendingRelease;
    std::multimap<uint32_t, DataBufferGLES*> m_Free[kBufferUsageCount];
    std::vector<Fence> m_Fences;
    uint32_t m_CompletedFrame = 0;
    bool m_RenderedSinceFence = false;

    friend class DataBufferGLES;
};

// The pool, made on first use.
BufferManagerGLES& GetBufferManager();
// ReleaseAll, then the pool goes; the next GetBufferManager makes a new one.
void DestroyBufferManager();
