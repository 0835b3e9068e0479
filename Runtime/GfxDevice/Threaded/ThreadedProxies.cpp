/*
 * Translates client-side proxies into the back-end's objects and manages the one declaration cache
 * that the clients share. Resolving happens lazily, on the thread that owns the back-end. Acquire
 * and Release are paired per client and run under one mutex, while Get reads the pointer without
 * it.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
std::atomic<ThreadedVertexDeclarationCache*> g_SharedDeclarationCache{nullptr};
Mutex g_SharedDeclarationCacheMutex;
} // namespace

VertexDeclaration* ThreadedVertexDeclaration::Resolve(GfxDevice& backEnd)
{
    // The result is kept in the proxy, so later calls skip the back-end; a null result is asked
    // for again next time.
    if (real == nullptr)
        real = backEnd.GetVertexDeclaration(layout);
    return real;
}

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& backEnd, VertexDeclaration* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedVertexDeclaration*>(proxy)->Resolve(backEnd) : nullptr;
}

void ScheduleGeometryJobsOnRealBuffers(GfxDevice& backEnd, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                       int count)
{
    if (instructions == nullptr || count <= 0)
        return;
    // Works on a copy so the caller's instructions keep their proxies.
    dynamic_array<GeometryJobInstruction> real(MemoryLabel::TempAlloc);
    real.assign(instructions, instructions + count);
    for (GeometryJobInstruction& instruction : real)
    {
        instruction.vertexBuffer = RealBufferOf(instruction.vertexBuffer);
        instruction.indexBuffer = RealBufferOf(instruction.indexBuffer);
    }
    backEnd.ScheduleGeometryJobs(function, real.data(), count);
}

// Cleared here because once the base destructor runs, this class's DestroyVertexDeclaration can no
// longer be reached by a virtual call.
ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    Clear();
}

ThreadedVertexDeclarationCache& ThreadedVertexDeclarationCache::Acquire()
{
    Mutex::AutoLock lock(g_SharedDeclarationCacheMutex);
    ThreadedVertexDeclarationCache* cache = g_SharedDeclarationCache.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        cache = TAVIX_NEW(ThreadedVertexDeclarationCache, MemoryLabel::GfxDevice);
        g_SharedDeclarationCache.store(cache, std::memory_order_release);
    }
    else
    {
        // A new cache starts at 1, so only later clients add.
        cache->m_References.fetch_add(1, std::memory_order_relaxed);
    }
    return *cache;
}

void ThreadedVertexDeclarationCache::Release()
{
    // Held through the deletion, so Acquire cannot pick up a cache that is about to go.
    Mutex::AutoLock lock(g_SharedDeclarationCacheMutex);
    ThreadedVertexDeclarationCache* cache = g_SharedDeclarationCache.load(std::memory_order_acquire);
    if (cache == nullptr)
        return;
    cache->MergePendingDeclarations();
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (cache->m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    g_SharedDeclarationCache.store(nullptr, std::memory_order_release);
    TAVIX_DELETE(cache, MemoryLabel::GfxDevice);
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Get()
{
    return g_SharedDeclarationCache.load(std::memory_order_acquire);
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return TAVIX_NEW(ThreadedVertexDeclaration, MemoryLabel::GfxThread, layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast and the label must match the allocation in CreateVertexDeclaration.
    TAVIX_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), MemoryLabel::GfxThread);
}
