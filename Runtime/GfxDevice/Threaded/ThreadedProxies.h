#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;
using GeometryJobFunc = void(void* jobData);

// Proxies of device objects, made by the client on the calling thread (label GfxThread). The real
// object is made by the worker when it runs the creating command; its field is written and read by
// the thread that owns the back-end only.

class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(GfxBufferTarget target) : GfxBuffer(target) {}

    // A buffer write in progress (BeginBufferWrite to EndBufferWrite); zero outside one.
    uint8_t* staging = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    GfxBuffer* real = nullptr;
};

inline GfxBuffer* RealBufferOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->real : nullptr;
}

// Schedules the jobs on the back-end with each record's buffer proxies replaced by their real
// buffers (the records are copied; their output records stay the caller's).
void ScheduleGeometryJobsOnRealBuffers(GfxDevice& backEnd, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                       int count);

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    uint32_t GetBoneCapacity() const override { return static_cast<uint32_t>(boneCount); }

    int32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelLayout& channelLayout) : layout(channelLayout) {}

    // Asks the back-end on first use; owner thread of the back-end only.
    VertexDeclaration* Resolve(GfxDevice& backEnd);

    VertexDeclaration* real = nullptr;
    VertexChannelLayout layout;
};

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& backEnd, VertexDeclaration* proxy);

// One cache of declaration proxies for every client of the process. The first client creates it,
// each later one adds a reference; the last release destroys it. The proxies' real declarations
// belong to the back-end's own cache.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override;

    static ThreadedVertexDeclarationCache& Acquire();
    // Merges what was made since the last frame end, then drops the reference.
    static void Release();
    static ThreadedVertexDeclarationCache* Get();
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    std::atomic<int32_t> m_References{1};
};
