/*
 * Hands out constant blocks from one mapped buffer after another. A frame starts with
 * NewFrameConstantBuffers; each block then goes through BeginConstantLayout, AddConstantBufferSlot
 * and FinishConstantLayout, and only after that are values written, at Contents + BlockStart +
 * SlotOffset. Slot offsets count from the block's start, so the block can change buffers without a
 * new layout.
 */
#include "Runtime/GfxDevice/metal/ConstantBufferRing.h"

#include <algorithm>
#include <cstring>
#include <string>

bool ConstantBufferRing::IsFree(int slot, int32_t completedFrameNumber) const
{
    // A buffer stamped 7 is free once frame 7 has completed. An empty slot does not count as free.
    return m_Buffers[slot] && m_Stamps[slot] <= completedFrameNumber;
}

void ConstantBufferRing::ClearLayout()
{
    // Zero, not kNoSlot: callers must keep track of which slots they added.
    std::fill(&m_SlotOffsets[0][0], &m_SlotOffsets[0][0] + kStageCount * kBindIndexCount, 0);
    m_BlockSize = 0;
}

bool ConstantBufferRing::AdvanceConstantBuffer(int32_t frameNumber, int32_t completedFrameNumber)
{
    const int next = (m_Current + 1) % m_RingSize;
    if (!IsFree(next, completedFrameNumber))
    {
        if (m_RingSize < kMaxBuffers)
        {
            // The slots from next on move up by one; the new buffer takes next.
            std::move_backward(m_Buffers.begin() + next, m_Buffers.begin() + m_RingSize, m_Buffers.begin() + m_RingSize + 1);
            std::move_backward(m_Stamps.begin() + next, m_Stamps.begin() + m_RingSize, m_Stamps.begin() + m_RingSize + 1);
            ++m_RingSize;
        }
        // At the full ring the busy buffer is replaced; command buffers that use it keep it alive.
        m_Buffers[next] = MTLRef<MTLBuffer>::adopt(m_Device.newBufferWithLength(kBufferSize));
        if (m_Buffers[next])
            m_Buffers[next]->setLabel("ConstBuffer_" + std::to_string(frameNumber));
    }
    // Set even when no buffer could be made; null contents then tell callers not to write.
    m_Current = next;
    m_Stamps[next] = frameNumber;
    m_BlockStart = 0;
    m_Contents = m_Buffers[next] ? static_cast<uint8_t*>(m_Buffers[next]->contents()) : nullptr;
    return m_Contents != nullptr;
}

bool ConstantBufferRing::NewFrameConstantBuffers(int32_t frameNumber, int32_t completedFrameNumber)
{
    const bool made = AdvanceConstantBuffer(frameNumber, completedFrameNumber);
    // Clears the block size too, or the first BeginConstantLayout would skip that many bytes of
    // the new buffer.
    ClearLayout();
    return made;
}

void ConstantBufferRing::BeginConstantLayout()
{
    // Steps over the previous block, which draws may still read.
    m_BlockStart += m_BlockSize;
    ClearLayout();
}

bool ConstantBufferRing::AddConstantBufferSlot(int stage, int32_t size, int bindIndex)
{
    const bool named = stage >= 0 && stage < kStageCount && bindIndex >= 0 && bindIndex < kBindIndexCount;
    // Sizes compare in 64 bits: a huge size must not wrap into a small block.
    const int64_t end = static_cast<int64_t>(m_BlockSize) + size;
    if (size < 0 || end > kBufferSize)
    {
        if (named)
            m_SlotOffsets[stage][bindIndex] = kNoSlot;
        return false;
    }
    if (named)
        m_SlotOffsets[stage][bindIndex] = m_BlockSize;
    // Rounds up to 64: sizes 100 and 20 get offsets 0 and 128 and make a block of 192. A refused
    // size leaves the total unchanged.
    m_BlockSize = (m_BlockSize + size + kSlotAlignment - 1) & ~(kSlotAlignment - 1);
    return true;
}

void ConstantBufferRing::CopyBlockForward(int32_t frameNumber, int32_t completedFrameNumber)
{
    if (m_BlockSize <= 0 || m_Contents == nullptr)
        return;
    // The old buffer stays alive for the copy even if the advance replaces it.
    MTLRef<MTLBuffer> previous = m_Buffers[m_Current];
    // Taken before the start or the buffer changes. A 192-byte block at 0 is copied to 192; one at
    // 524096 ends its buffer, so its copy starts the next.
    const uint8_t* old = m_Contents + m_BlockStart;
    m_BlockStart += m_BlockSize;
    if (m_BlockStart + m_BlockSize > kBufferSize && !AdvanceConstantBuffer(frameNumber, completedFrameNumber))
        return;
    std::memmove(m_Contents + m_BlockStart, old, static_cast<size_t>(m_BlockSize));
}

void ConstantBufferRing::FinishConstantLayout(int32_t frameNumber, int32_t completedFrameNumber)
{
    // Changes nothing after AddConstantBufferSlot, which already rounds.
    m_BlockSize = (m_BlockSize + kSlotAlignment - 1) & ~(kSlotAlignment - 1);
    // The ring never wraps inside a buffer.
    if (m_BlockStart + m_BlockSize > kBufferSize)
        AdvanceConstantBuffer(frameNumber, completedFrameNumber);
}

void ConstantBufferRing::ShrinkConstantBufferRing(int32_t completedFrameNumber)
{
    int free = 0;
    for (int slot = 0; slot < m_RingSize; ++slot)
        free += IsFree(slot, completedFrameNumber) ? 1 : 0;
    // The period's minimum counts, so one busy frame keeps buffers from being dropped.
    m_FewestFree = std::min(m_FewestFree, free);
    if (++m_FramesCounted < kShrinkPeriodFrames)
        return;
    if (m_FewestFree > 1)
    {
        // Leaves a spare and drops a third of the rest, at least one: 10 free remove 3, 2 free
        // remove 1.
        const int removals = std::max((m_FewestFree - 1) / 3, 1);
        for (int i = 0; i < removals && m_RingSize > 1; ++i)
        {
            const int victim = (m_Current + 1) % m_RingSize;
            std::move(m_Buffers.begin() + victim + 1, m_Buffers.begin() + m_RingSize, m_Buffers.begin() + victim);
            std::move(m_Stamps.begin() + victim + 1, m_Stamps.begin() + m_RingSize, m_Stamps.begin() + victim);
            --m_RingSize;
            m_Buffers[m_RingSize].reset();
            m_Stamps[m_RingSize] = 0;
            // Slots above the victim moved down, so the index follows the buffer in use. With 6
            // slots and current 5, victim 0 makes it 4.
            if (victim < m_Current)
                --m_Current;
        }
    }
    m_FramesCounted = 0;
    m_FewestFree = kMaxBuffers;
}

// Contents stay null until the next advance makes a buffer.
void ConstantBufferRing::Reset()
{
    for (MTLRef<MTLBuffer>& buffer : m_Buffers)
        buffer.reset();
    m_Stamps.fill(0);
    ClearLayout();
    m_BlockStart = 0;
    m_Contents = nullptr;
    m_Current = 0;
    m_RingSize = kInitialRingSize;
    m_FramesCounted = 0;
    m_FewestFree = kMaxBuffers;
}
