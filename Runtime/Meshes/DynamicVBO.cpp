/*
 * Hands out chunk ids and frame tags and judges a handle by its tag: NewFrame moves the frame
 * count on, so earlier handles made on the main thread stop matching unless chunks are kept.
 */
#include "Runtime/Meshes/DynamicVBO.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> s_ChunkCounter{0};
}

DynamicVBOChunkHandle DynamicVBO::MakeChunkHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_MadeOffMainThread)
    {
        handle.chunkID = m_OffThreadChunkCounter++;
        handle.frameTag = DynamicVBOChunkHandle::kOffThreadFrameTag;
    }
    else
    {
        handle.chunkID = s_ChunkCounter.fetch_add(1, std::memory_order_relaxed);
        // The counter can wrap onto the invalid id, so that value is passed over.
        if (handle.chunkID == DynamicVBOChunkHandle::kInvalidChunkID)
            handle.chunkID = s_ChunkCounter.fetch_add(1, std::memory_order_relaxed);
        // Clearing the top bit keeps these tags from reading as negative, which marks off-thread
        // ones.
        handle.frameTag = m_FrameCount & 0x7FFFFFFFu;
    }
    return handle;
}

void DynamicVBO::NewFrame(int)
{
    m_FrameCount++;
    m_OffThreadChunkCounter = 0;
}

bool DynamicVBO::IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkID == DynamicVBOChunkHandle::kInvalidChunkID)
        return false;
    if (m_KeepsChunksAcrossFrames)
        return true;
    if (static_cast<int32_t>(handle.frameTag) < 0)
        return true;
    return handle.frameTag == (m_FrameCount & 0x7FFFFFFFu);
}
