#include <gtest/gtest.h>

#include <set>

#include "Runtime/GfxDevice/metal/ConstantBufferRing.h"

// The constant-buffer ring on Mesa's software Vulkan device: which buffer each advance lands on
// decides whether the CPU could overwrite constants the GPU is still reading.
namespace
{
using Ring = ConstantBufferRing;

class ConstantBufferRingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gpu = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
        ASSERT_TRUE(gpu) << "no Vulkan device: is mesa-vulkan-drivers installed?";
    }

    // Advances once per frame, with the GPU done with every frame up to completed.
    static void AdvanceFrames(Ring& ring, int32_t firstFrame, int count, int32_t completed)
    {
        for (int i = 0; i < count; ++i)
            ring.NewFrameConstantBuffers(firstFrame + i, completed);
    }

    MTLRef<MTLDevice> gpu;
};

TEST_F(ConstantBufferRingTest, GrowsByOneSlotPerAdvanceUntilFullThenReusesFreeAndReplacesBusyBuffers)
{
    Ring ring(*gpu);
    EXPECT_EQ(ring.RingSize(), Ring::kInitialRingSize);
    EXPECT_EQ(ring.Contents(), nullptr);

    for (int frame = 1; ring.RingSize() < Ring::kMaxBuffers; ++frame)
    {
        const int before = ring.RingSize();
        ASSERT_TRUE(ring.NewFrameConstantBuffers(frame, frame - 1));
        ASSERT_EQ(ring.RingSize(), before + 1) << "frame " << frame;
        EXPECT_EQ(ring.StampAt(ring.Current()), frame);
        EXPECT_EQ(ring.CurrentBuffer()->length(), static_cast<uint64_t>(Ring::kBufferSize));
        EXPECT_EQ(ring.CurrentBuffer()->label(), "ConstBuffer_" + std::to_string(frame));
    }
    // The full ring still holds the four empty slots it started with: they are filled in place.
    AdvanceFrames(ring, 100, Ring::kInitialRingSize, 0);
    ASSERT_EQ(ring.RingSize(), Ring::kMaxBuffers);
    std::set<MTLBuffer*> buffers;
    for (int slot = 0; slot < Ring::kMaxBuffers; ++slot)
    {
        ASSERT_NE(ring.BufferAt(slot), nullptr) << slot;
        buffers.insert(ring.BufferAt(slot));
    }
    EXPECT_EQ(buffers.size(), static_cast<size_t>(Ring::kMaxBuffers));

    // A free next buffer is taken as it is; a busy one is replaced, the ring size staying at 64.
    const int freeNext = (ring.Current() + 1) % ring.RingSize();
    MTLBuffer* freeBuffer = ring.BufferAt(freeNext);
    ring.NewFrameConstantBuffers(200, 199);
    EXPECT_EQ(ring.CurrentBuffer(), freeBuffer);
    EXPECT_EQ(ring.StampAt(freeNext), 200);

    const int busyNext = (ring.Current() + 1) % ring.RingSize();
    MTLRef<MTLBuffer> busyBuffer(ring.BufferAt(busyNext));
    ring.NewFrameConstantBuffers(201, 0);
    EXPECT_EQ(ring.Current(), busyNext);
    EXPECT_NE(ring.CurrentBuffer(), busyBuffer.get());
    EXPECT_EQ(ring.RingSize(), Ring::kMaxBuffers);
}

TEST_F(ConstantBufferRingTest, ABusyNextBufferMakesTheRingGrowInsteadOfOverwritingIt)
{
    Ring ring(*gpu);
    AdvanceFrames(ring, 1, 3, 0); // three buffers, none completed
    const int sizeBefore = ring.RingSize();
    std::set<MTLBuffer*> inUse;
    for (int slot = 0; slot < ring.RingSize(); ++slot)
        if (ring.BufferAt(slot) != nullptr)
            inUse.insert(ring.BufferAt(slot));
    ring.NewFrameConstantBuffers(4, 0);
    EXPECT_EQ(ring.RingSize(), sizeBefore + 1);
    EXPECT_EQ(inUse.count(ring.CurrentBuffer()), 0u);
}

TEST_F(ConstantBufferRingTest, SlotsAreAlignedAndABlockThatDoesNotFitStartsTheNextBuffer)
{
    Ring ring(*gpu);
    ring.NewFrameConstantBuffers(1, 0);
    ring.BeginConstantLayout();
    ring.AddConstantBufferSlot(1, 68, 0);
    ring.AddConstantBufferSlot(2, 16, 3);
    ring.FinishConstantLayout(1, 0);
    EXPECT_EQ(ring.SlotOffset(1, 0), 0);
    EXPECT_EQ(ring.SlotOffset(2, 3), 128);
    EXPECT_EQ(ring.BlockSize(), 192);

    ring.BeginConstantLayout();
    EXPECT_EQ(ring.BlockStart(), 192);
    EXPECT_EQ(ring.BlockSize(), 0);

    MTLBuffer* first = ring.CurrentBuffer();
    ring.BeginConstantLayout();
    ring.AddConstantBufferSlot(1, Ring::kBufferSize - 192, 0);
    ring.FinishConstantLayout(1, 0);
    EXPECT_EQ(ring.CurrentBuffer(), first) << "a block ending exactly at the buffer's end fits";
    ring.BeginConstantLayout();
    ring.AddConstantBufferSlot(1, 4, 0);
    ring.FinishConstantLayout(1, 0);
    EXPECT_NE(ring.CurrentBuffer(), first);
    EXPECT_EQ(ring.BlockStart(), 0);

    // A new frame starts with an empty layout.
    ring.NewFrameConstantBuffers(2, 1);
    EXPECT_EQ(ring.BlockSize(), 0);
    EXPECT_EQ(ring.BlockStart(), 0);
    EXPECT_EQ(ring.SlotOffset(2, 3), 0);
}

TEST_F(ConstantBufferRingTest, BuffersFreeForAWholePeriodAreDroppedAfterTheCurrentOne)
{
    // Frames 1..64 fill the whole ring, one buffer stamped with each frame number.
    Ring ring(*gpu);
    AdvanceFrames(ring, 1, Ring::kMaxBuffers, 0);
    ASSERT_EQ(ring.RingSize(), Ring::kMaxBuffers);
    MTLBuffer* current = ring.CurrentBuffer();
    const int victim = (ring.Current() + 1) % ring.RingSize();
    MTLRef<MTLBuffer> dropped(ring.BufferAt(victim));

    // Seven buffers free in every frame of the period: (7 - 1) / 3 = 2 go, at its 60th frame.
    constexpr int32_t kSevenFree = 7;
    for (int frame = 0; frame < Ring::kShrinkPeriodFrames - 1; ++frame)
        ring.ShrinkConstantBufferRing(kSevenFree);
    EXPECT_EQ(ring.RingSize(), Ring::kMaxBuffers);
    ring.ShrinkConstantBufferRing(kSevenFree);
    EXPECT_EQ(ring.RingSize(), Ring::kMaxBuffers - 2);
    EXPECT_EQ(ring.CurrentBuffer(), current);
    for (int slot = 0; slot < ring.RingSize(); ++slot)
        EXPECT_NE(ring.BufferAt(slot), dropped.get()) << slot;

    // A period in which one frame had a single free buffer keeps the ring as it is.
    for (int frame = 0; frame < Ring::kShrinkPeriodFrames; ++frame)
        ring.ShrinkConstantBufferRing(frame == 10 ? 1 : 1000);
    EXPECT_EQ(ring.RingSize(), Ring::kMaxBuffers - 2);
}

TEST_F(ConstantBufferRingTest, ABufferThatCannotBeMadeLeavesNoContentsAndTheNextAdvanceRecovers)
{
    Ring ring(*gpu);
    gpu->injectFault(MTLInjectedFault::OutOfDeviceMemory);
    EXPECT_FALSE(ring.NewFrameConstantBuffers(1, 0));
    EXPECT_EQ(ring.Contents(), nullptr);
    gpu->injectFault(MTLInjectedFault::None);
    EXPECT_TRUE(ring.NewFrameConstantBuffers(2, 1));
    EXPECT_NE(ring.Contents(), nullptr);
}
} // namespace
