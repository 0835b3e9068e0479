#include <cstring>

#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

// The pool lives from the device's start to its end: every test gets a fresh one.
class DataBufferGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ASSERT_NE(Start(), nullptr);
    }
    BufferManagerGLES& Pool() { return GetBufferManager(); }

    std::vector<uint8_t> Contents(DataBufferGLES& buffer, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        const void* mapped = buffer.Map(0, size, GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, size);
        buffer.Unmap();
        return bytes;
    }
};

TEST_F(DataBufferGLESTest, ReuseTakesTheBestFitWithAtMostHalfAgainSlack)
{
    DataBufferGLES* small = Pool().Acquire(900, kBufferUsageDynamicVertex, false);
    DataBufferGLES* fit = Pool().Acquire(1400, kBufferUsageDynamicVertex, false);
    DataBufferGLES* large = Pool().Acquire(1600, kBufferUsageDynamicVertex, false);
    for (DataBufferGLES* buffer : {small, fit, large})
        buffer->Release();
    EXPECT_EQ(Pool().GetFreeCount(kBufferUsageDynamicVertex), 3u);

    EXPECT_EQ(Pool().Acquire(1000, kBufferUsageDynamicVertex, false), fit);
    // Another usage's free list is never used.
    DataBufferGLES* index = Pool().Acquire(1000, kBufferUsageDynamicIndex, false);
    EXPECT_NE(index, small);
    EXPECT_NE(index, large);
    // 1600 is not below 1500: a new buffer.
    DataBufferGLES* fresh = Pool().Acquire(1000, kBufferUsageDynamicVertex, false);
    EXPECT_NE(fresh, large);
    EXPECT_EQ(fresh->GetSize(), 1000u);
    EXPECT_EQ(Pool().GetFreeCount(kBufferUsageDynamicVertex), 2u);

    // An acquired buffer asked to be cleared reads back as zeros, a reused one too.
    fit->Upload(0, 1400, std::vector<uint8_t>(1400, 0xAB).data());
    fit->Release();
    DataBufferGLES* cleared = Pool().Acquire(1200, kBufferUsageDynamicVertex, true);
    ASSERT_EQ(cleared, fit);
    EXPECT_EQ(Contents(*cleared, 1400), std::vector<uint8_t>(1400, 0));
    for (DataBufferGLES* buffer : {cleared, index, fresh})
        buffer->Release();
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, InvalidUsageIsReportedAndTreatedAsDynamic)
{
    ConsoleCapture console;
    DataBufferGLES* buffer = Pool().Acquire(64, 12, false);
    EXPECT_TRUE(console.Contains("ERROR: Invalid DataBufferGLES usage: 12"));
    EXPECT_EQ(buffer->GetGLUsage(), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(GetBufferTargetKind(12), 0xDEADDEADu);
    buffer->Upload(0, 4, "abcd");
    EXPECT_EQ(Contents(*buffer, 4), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    buffer->Release(); // kept until the pool is released, never handed out again
    DataBufferGLES* another = Pool().Acquire(64, 12, false);
    EXPECT_NE(another, buffer);
    another->Release();
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, ReleasedBuffersWaitUntilTheGPUFinishedTheirFrame)
{
    struct Case
    {
        bool fences;
        int framesPending; // AdvanceFrame calls after which the buffer is still pending
    };
    // With fences: the frame's fence is made at the first AdvanceFrame and seen signalled at the second.
    // Without: the completed frame catches up by one per frame, from 1 to the render frame 5.
    for (const Case& c : {Case{true, 1}, Case{false, 3}})
    {
        GetGraphicsCaps().gles.hasFenceSync = c.fences;
        DestroyBufferManager();
        Pool().AdvanceFrame(); // nothing rendered: nothing to fence
        EXPECT_EQ(Pool().GetFenceCount(), 0u);
        DataBufferGLES* buffer = Pool().Acquire(256, kBufferUsageStaticVertex, false);
        buffer->Upload(0, 256, std::vector<uint8_t>(256, 1).data());
        buffer->RecordRender();
        EXPECT_EQ(buffer->GetLastRenderFrame(), BufferManagerGLES::kFirstFrame + 1);
        EXPECT_TRUE(buffer->IsInUse());
        buffer->Release();
        EXPECT_EQ(Pool().GetPendingCount(), 1u);
        for (int frame = 0; frame < c.framesPending; ++frame)
        {
            Api().glFinish();
            Pool().AdvanceFrame();
            EXPECT_EQ(Pool().GetPendingCount(), 1u) << c.fences << " frame " << frame;
        }
        Api().glFinish();
        Pool().AdvanceFrame();
        EXPECT_EQ(Pool().GetPendingCount(), 0u) << c.fences;
        EXPECT_EQ(Pool().GetFreeCount(kBufferUsageStaticVertex), 1u);
        EXPECT_EQ(Pool().GetCompletedFrame(), BufferManagerGLES::kFirstFrame + 1);
        EXPECT_EQ(Pool().Acquire(256, kBufferUsageStaticVertex, false), buffer);
        buffer->Release();
    }
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, IdleBuffersArePrunedLargeOnesSooner)
{
    GetGraphicsCaps().gles.hasFenceSync = false;
    DestroyBufferManager();
    while (Pool().GetFrameCounter() < 1000)
        Pool().AdvanceFrame();
    DataBufferGLES* large = Pool().Acquire(300000, kBufferUsageStaticVertex, false);
    DataBufferGLES* small = Pool().Acquire(100, kBufferUsageStaticIndex, false);
    for (DataBufferGLES* buffer : {large, small})
    {
        buffer->EnsureSize(buffer->GetSize());
        buffer->RecordRender();
        buffer->Release();
    }
    const GLuint largeName = large->GetBuffer();
    struct Step
    {
        uint32_t frame;
        size_t large, small;
    };
    // Idle frames plus size x 1/6000 (at most 50) reaching 59 go at the next tenth frame.
    for (const Step& step : {Step{1009, 1, 1}, Step{1010, 0, 1}, Step{1050, 0, 1}, Step{1059, 0, 1}, Step{1060, 0, 0}})
    {
        while (Pool().GetFrameCounter() < step.frame)
            Pool().AdvanceFrame();
        EXPECT_EQ(Pool().GetFreeCount(kBufferUsageStaticVertex), step.large) << step.frame;
        EXPECT_EQ(Pool().GetFreeCount(kBufferUsageStaticIndex), step.small) << step.frame;
    }
    EXPECT_FALSE(IsBuffer(largeName));
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, UploadsMappingsAndCopies)
{
    DataBufferGLES* buffer = Pool().Acquire(16, kBufferUsageDynamicVertex, false);
    EXPECT_FALSE(buffer->IsAllocated());
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Pool().AdvanceFrame();
    buffer->Upload(0, 16, bytes); // a whole write allocates with the data
    EXPECT_TRUE(buffer->IsAllocated());
    EXPECT_EQ(buffer->GetAllocatedFrame(), Pool().GetFrameCounter());
    EXPECT_EQ(Contents(*buffer, 16), std::vector<uint8_t>(bytes, bytes + 16));

    // A partial first write allocates the whole buffer, then writes its part.
    DataBufferGLES* partial = Pool().Acquire(8, kBufferUsageDynamicVertex, false);
    partial->Upload(4, 4, bytes);
    EXPECT_EQ(partial->GetSize(), 8u);
    EXPECT_EQ(Contents(*partial, 8)[5], 2);

    // A read-only mapping is no update; a write mapping and a copy are.
    const uint32_t updated = partial->GetLastUpdateFrame();
    Pool().AdvanceFrame();
    Contents(*partial, 8);
    EXPECT_EQ(partial->GetLastUpdateFrame(), updated);
    partial->CopyFrom(*buffer, 8, 0, 8);
    EXPECT_EQ(partial->GetLastUpdateFrame(), Pool().GetFrameCounter());
    EXPECT_EQ(Contents(*partial, 8), std::vector<uint8_t>(bytes + 8, bytes + 16));
    uint8_t* mapped = static_cast<uint8_t*>(partial->Map(0, 8, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    ASSERT_NE(mapped, nullptr);
    mapped[0] = 99;
    partial->FlushMappedRange(0, 1);
    partial->Unmap();
    EXPECT_EQ(Contents(*partial, 8)[0], 99);

    // Growing reallocates; a buffer big enough stays.
    partial->EnsureSize(4);
    EXPECT_EQ(partial->GetSize(), 8u);
    partial->EnsureSize(32);
    EXPECT_EQ(partial->GetSize(), 32u);
    buffer->Release();
    partial->Release();
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, DeletingABufferUnbindsItEverywhere)
{
    uint32_t buffer = Api().CreateBuffer(1, 64, nullptr, GL_STATIC_DRAW);
    const uint32_t name = buffer;
    Api().BindUniformBuffer(2, buffer);
    Api().glBindBuffer(GL_ARRAY_BUFFER, buffer);
    Api().boundBuffers[1] = buffer;
    Api().DeleteBuffer(buffer);
    EXPECT_EQ(buffer, kGLInvalidBinding);
    EXPECT_FALSE(IsBuffer(name));
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), 0);
    GLint bound = -1;
    Api().glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(Api().boundBuffers[kGLUniformBindingBase + 2], 0u);
    Api().DeleteBuffer(buffer); // nothing for a deleted or empty name
    uint32_t none = 0;
    Api().DeleteBuffer(none);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DataBufferGLESTest, ConstantBuffersUploadOnlyWhatChanged)
{
    ConstantBufferSetGLES set;
    const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    set.Update(7, 16, values);
    set.Update(9, 32, nullptr);
    ASSERT_EQ(set.GetEntryCount(), 2u);
    EXPECT_TRUE(set.GetEntry(0).dirty);
    EXPECT_EQ(set.FindAndSetBind(7, 3, 16), 0);
    EXPECT_EQ(set.FindAndSetBind(7, 3, 32), -1); // the size is part of the key
    set.UpdateAndBind();
    EXPECT_FALSE(set.GetEntry(0).dirty);
    GLint bound = -1;
    Api().glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), set.GetEntry(0).buffer->GetBuffer());
    EXPECT_EQ(Contents(*set.GetEntry(0).buffer, 16), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(values),
                                                                         reinterpret_cast<const uint8_t*>(values) + 16));
    EXPECT_EQ(Contents(*set.GetEntry(1).buffer, 32), std::vector<uint8_t>(32, 0));

    // Writing the same bytes leaves the entry clean, other bytes dirty it.
    const float same = 2.0f, other = 5.0f;
    set.SetBytes(0, 4, &same, 4);
    EXPECT_FALSE(set.GetEntry(0).dirty);
    set.SetBytes(0, 4, values, 8);
    EXPECT_TRUE(set.GetEntry(0).dirty);
    set.UpdateAndBind();
    set.SetBytes(0, 12, &other, 4);
    EXPECT_TRUE(set.GetEntry(0).dirty);
    set.SetBytes(0, 14, values, 4); // past the end: refused
    set.SetBytes(5, 0, values, 4);  // no such entry

    // A buffer the GPU may still read is swapped for another, not rewritten.
    set.RecordRender();
    DataBufferGLES* rendered = set.GetEntry(0).buffer;
    set.UpdateAndBind();
    EXPECT_NE(set.GetEntry(0).buffer, rendered);
    EXPECT_EQ(Pool().GetPendingCount(), 1u);
    EXPECT_EQ(Contents(*set.GetEntry(0).buffer, 16)[12], reinterpret_cast<const uint8_t*>(&other)[0]);

    set.ResetBinds();
    EXPECT_EQ(set.GetEntry(0).bindIndex, -1);
    set.Clear();
    EXPECT_EQ(set.GetEntryCount(), 0u);
    EXPECT_EQ(Pool().GetFreeCount(kBufferUsageConstant), 2u);
    EXPECT_TRUE(NoGLError());
}
