#pragma once

#include <array>
#include <cstdint>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"

// The ring of large buffers that per-draw constant blocks are sub-allocated from. A buffer is taken
// into use with the frame number being recorded and may be rewritten once the GPU has completed that
// frame; a busy next buffer makes the ring grow instead of waiting. Render thread only.
class ConstantBufferRing
{
public:
    static constexpr int kMaxBuffers = 64;
    static constexpr int kInitialRingSize = 4;
    static constexpr int32_t kBufferSize = 0x80000;
    static constexpr int32_t kSlotAlignment = 64;
    static constexpr int kStageCount = 6;     // 0 compute, 1 vertex, 2 fragment, 3-5
    static constexpr int kBindIndexCount = 31;
    static constexpr int kShrinkPeriodFrames = 60;
    static constexpr int32_t kNoSlot = -1;

    explicit ConstantBufferRing(MTLDevice& device) : m_Device(device) {}

    // Moves to the next buffer, making one when the next is missing or still read by the GPU. False
    // when that buffer cannot be made: the ring then has no current contents.
    bool AdvanceConstantBuffer(int32_t frameNumber, int32_t completedFrameNumber);
    // The frame's first block, in a buffer the GPU has finished with.
    bool NewFrameConstantBuffers(int32_t frameNumber, int32_t completedFrameNumber);
    void BeginConstantLayout();
    // Lays out a slot; a size that would take the block past one buffer is refused (false), and the
    // slot then has no place (SlotOffset answers kNoSlot) so nothing is written for it.
    bool AddConstantBufferSlot(int stage, int32_t size, int bindIndex);
    // Moves the block to the start of the next buffer when it does not fit in the current one.
    void FinishConstantLayout(int32_t frameNumber, int32_t completedFrameNumber);
    // After a draw: the block moves on past itself and starts as a copy of it, in the next buffer when it
    // does not fit in the rest of this one.
    void CopyBlockForward(int32_t frameNumber, int32_t completedFrameNumber);
    // Once per frame: drops buffers that stayed free for a whole period.
    void ShrinkConstantBufferRing(int32_t completedFrameNumber);
    // Releases every buffer and starts over with the empty ring.
    void Reset();

    int RingSize() const { return m_RingSize; }
    int Current() const { return m_Current; }
    MTLBuffer* CurrentBuffer() const { return m_Buffers[m_Current].get(); }
    MTLBuffer* BufferAt(int slot) const { return m_Buffers[slot].get(); }
    int32_t StampAt(int slot) const { return m_Stamps[slot]; }
    uint8_t* Contents() const { return m_Contents; }
    int32_t BlockStart() const { return m_BlockStart; }
    int32_t BlockSize() const { return m_BlockSize; }
    int32_t SlotOffset(int stage, int bindIndex) const { return m_SlotOffsets[stage][bindIndex]; }

private:
    bool IsFree(int slot, int32_t completedFrameNumber) const;
    void ClearLayout();

    MTLDevice& m_Device;
    std::array<MTLRef<MTLBuffer>, kMaxBuffers> m_Buffers{};
    std::array<int32_t, kMaxBuffers> m_Stamps{};
    int32_t m_SlotOffsets[kStageCount][kBindIndexCount] = {};
    int32_t m_BlockStart = 0;
    int32_t m_BlockSize = 0;
    uint8_t* m_Contents = nullptr;
    int m_Current = 0;
    int m_RingSize = kInitialRingSize;
    int m_FramesCounted = 0;
    int m_FewestFree = kMaxBuffers;
};
