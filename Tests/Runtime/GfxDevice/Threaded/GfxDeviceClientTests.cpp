/*
 * Runs the client against test back ends and checks what reaches the stream, the worker and the
 * device. With a thread, a call becomes a command that the worker plays on the back end, so the
 * tests Sync before they look at what the back end saw. Without one, the call reaches the back end
 * before it returns. The stream tests at the top need no back end at all and look only at the
 * writer's offset or at shutdown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalAutoreleasePool.h"
#include "Platform/Metal/MetalCommands.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client as a whole: its stream's forms and ring, the worker that plays it, and the direct mode.

TEST(GfxDeviceClientStream, BulkDataTakesTheFormItsSizeAsks)
{
    // A 4 KiB ring streams blocks above 2 KiB.
    std::vector<uint8_t> data(4096, 0x5A);
    struct Case
    {
        uint64_t size;
        uint32_t flags;
        // The writer's offset after the block, that is, the full cost in the stream with any
        // framing and padding.
        uint32_t bytes;
    };
    const Case cases[] = {
        {2048, 0, 2048},                                            // exactly half: inline
        {2049, 0, static_cast<uint32_t>(GfxStreamedFormSize(2049))}, // one byte more: streamed
        {3000, 1, 8},                                               // by address: one pointer
        {10, 0, 12},                                                // inline, rounded to 4
    };
    for (const Case& c : cases)
    {
        // A new client for each case, so that the offset counts from 0 and one case cannot use up
        // the ring of the next.
        StreamOnlyClient s(4096);
        // Only the writer runs here: the reader's position stays at 0, so write from 0.
        s.client->WriteBulkData(data.data(), c.size, c.flags);
        EXPECT_EQ(s.Offset(), c.bytes) << c.size;
        // The flag outweighs the size: 3000 bytes would be above the limit for inline data, yet
        // just a pointer is written. The reader gets the caller's own address, so such data must
        // stay alive until the command has been played.
        if (c.flags == 1)
        {
            const void* address = nullptr;
            s.reader.Ptr(address);
            EXPECT_EQ(address, data.data());
        }
    }
}

TEST(GfxDeviceClientStream, AClientWithoutABackEndShutsDownWithoutWaiting)
{
    // Destroying it must not wait for a reply nobody sends (the test would hang).
    GfxDeviceClient* client = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, true, kGfxCreateThreaded, 4096u);
    EXPECT_NE(client->GetWorker(), nullptr);
    EXPECT_EQ(client->GetBackEnd(), nullptr);
    TAVIX_DELETE(client, MemoryLabel::GfxDevice);
}

TEST_F(ClientOverRecording, ReservedIdsAreReportedAndEveryCommandKeepsTheStreamInStep)
{
    Start(true);
    LogCapture log;
    // Gives the message below a known predecessor: it names the command played before the one it
    // could not handle, here the viewport with id 10027.
    m_Client->SetViewport(RectInt{0, 0, 1, 1});
    m_Client->Write<kGfxCmdReserved10002>();
    Sync();
    EXPECT_EQ(log.CountContaining("Gfx command not handled: 10002 (Last command: 10027)"), 1u);
    // A row listed as written that nothing writes or plays yet: reported too (it has no payload, so
    // only a hand-written id reaches the stream).
    m_Client->Writer().Id(kGfxCmdImmediateBegin);
    Sync();
    // The predecessor is 10086 this time because the earlier Sync put its own command into the
    // stream after the reserved one.
    EXPECT_EQ(log.CountContaining("Gfx command not handled: 10093 (Last command: 10086)"), 1u);

    // Each command is read whole, played or not (jobs, uploads): the viewport after it arrives intact.
    std::vector<uint8_t> vertices(5000, 1);
    std::vector<CmdScheduleGeometryJobs::Instruction> instructions(3);
    std::vector<CmdDynamicVBORangeDraw::Range> ranges(2);
    struct Step
    {
        const char* command;
        std::function<void()> write;
    };
    const Step steps[] = {
        {"all geometry jobs' end", [&] { m_Client->Write<kGfxCmdEndAllGeometryJobs>(); }},
        {"one geometry job's end", [&] { m_Client->Write<kGfxCmdEndGeometryJob>({7}); }},
        {"geometry jobs",
         [&] {
             CmdScheduleGeometryJobs jobs;
             // The count must match the array, since it says how many instructions are copied into
             // the stream.
             jobs.count = 3;
             jobs.instructions = instructions.data();
             m_Client->Write<kGfxCmdScheduleGeometryJobs>(jobs);
         }},
        {"transient-store geometry jobs",
         [&] {
             CmdScheduleDynamicVBOJobs vboJobs;
             m_Client->Write<kGfxCmdScheduleDynamicVBOGeometryJobs>(vboJobs);
         }},
        {"a chunk draw with its streamed vertices and indices",
         [&] {
             CmdDynamicVBOChunkDraw chunk;
             chunk.record.stride = 20;
             chunk.record.vertexCount = 250;
             chunk.record.indexCount = 3;
             m_Client->Write<kGfxCmdDynamicVBOChunkDraw>(chunk);
             // The worker must be able to tell the sizes of both blocks from the record: 250
             // vertices of 20 bytes are 5000 bytes, and 3 indices of 2 bytes are 6. The blocks
             // have to follow the command directly, vertices first.
             m_Client->GetMainStream().WriteStreamingData(vertices.data(), 5000, 4, kGfxStreamPieceSize);
             m_Client->GetMainStream().WriteStreamingData(vertices.data(), 6, 4, kGfxStreamPieceSize);
         }},
        {"a range draw",
         [&] {
             CmdDynamicVBORangeDraw rangeDraw;
             rangeDraw.record.rangeCount = 2;
             rangeDraw.ranges = ranges.data();
             m_Client->Write<kGfxCmdDynamicVBORangeDraw>(rangeDraw);
         }},
        {"a display list's call", [&] { m_Client->Write<kGfxCmdCallDisplayList>({nullptr}); }},
        {"a display list's end", [&] { m_Client->Write<kGfxCmdEndDisplayList>(); }},
        {"an upload step",
         [&] {
             CmdUploadAsyncResources upload;
             m_Client->Write<kGfxCmdUploadAsyncResources>(upload);
         }},
        {"an upload wait",
         [&] {
             CmdWaitForAsyncUpload wait;
             m_Client->Write<kGfxCmdWaitForAsyncUpload>(wait);
         }},
    };
    constexpr int kFirstMarker = 100;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        steps[i].write();
        // A marker with its own x follows each step. If playing the step took too few or too many
        // bytes, the next id would be read from the wrong place and this viewport would not be
        // recorded.
        m_Client->SetViewport(RectInt{kFirstMarker + static_cast<int>(i), 0, 1, 1});
    }
    Sync();
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(Count("SetViewport " + std::to_string(kFirstMarker + i) + " 0 1 1"), 1u) << "after " << steps[i].command;
    // Still the two messages from the start of the test, so none of the steps was reported as
    // unhandled.
    EXPECT_EQ(log.CountContaining("not handled"), 2u);
}

TEST_F(ClientOverRecording, AFullRingBlocksTheWriterAndDropsNothing)
{
    SlowViewportDevice* backEnd = TAVIX_NEW(SlowViewportDevice, MemoryLabel::GfxDevice);
    backEnd->CreateBackBuffer(64, 64);
    m_BackEnd = backEnd;
    m_Client = CreateClientOverGfxDevice(backEnd, true, 1024);
    constexpr int kCommands = 3000; // 60,000 bytes through a 1 KiB ring
    for (int i = 0; i < kCommands; ++i)
    {
        m_Client->SetViewport(RectInt{i, 0, 1, 1});
        // Adds a flush after every seventh command, so that the worker gets batches of different
        // sizes besides those published when the ring runs short of room.
        if (i % 7 == 0)
            m_Client->Flush();
    }
    Sync();
    // Checked first, and fatally, because the loop below indexes up to kCommands. The back end
    // fills the list on the worker, so it may be read only after the Sync.
    ASSERT_EQ(backEnd->seen.size(), static_cast<size_t>(kCommands));
    for (int i = 0; i < kCommands; ++i)
        ASSERT_EQ(backEnd->seen[static_cast<size_t>(i)], i);
}

// Which device the code running a viewport change reaches through GetGfxDevice.
class CurrentDeviceProbe : public RecordingThreadableGfxDevice
{
public:
    // Runs on whichever thread plays the command and stores the device that is current there, or
    // null if there is none.
    void SetViewport(const RectInt&) override { reached = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr; }
    GfxDevice* reached = nullptr;
};

class AutoreleasingDevice : public RecordingThreadableGfxDevice
{
public:
    void SetViewport(const RectInt&) override
    {
        // The retain is balanced by the autorelease, which leaves the extra reference to the
        // thread's current pool. The count stays one higher until that pool is drained.
        object->retain();
        object->autorelease();
    }
    MTLRef<MTLRenderPassDescriptor> object = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
};

TEST_F(ClientOverRecording, WhatACommandAutoreleasesOnTheWorkerGoesWhenTheCommandEnds)
{
    AutoreleasingDevice* backEnd = TAVIX_NEW(AutoreleasingDevice, MemoryLabel::GfxDevice);
    backEnd->CreateBackBuffer(64, 64);
    m_BackEnd = backEnd;
    m_Client = CreateClientOverGfxDevice(backEnd, true);
    m_Client->SetViewport(RectInt{1, 1, 1, 1});
    Sync();
    // A count of 2 would mean that the reference was still waiting in a pool on the worker after
    // the command had been played.
    EXPECT_EQ(backEnd->object->retainCount(), 1);
}

TEST_F(ClientOverRecording, CodeTheWorkerRunsReachesTheBackEndAsItsCurrentDevice)
{
    // The render thread must never write into the client's stream, which the main thread writes.
    for (const bool threaded : {true, false})
    {
        CurrentDeviceProbe* backEnd = TAVIX_NEW(CurrentDeviceProbe, MemoryLabel::GfxDevice);
        backEnd->CreateBackBuffer(64, 64);
        m_BackEnd = backEnd;
        m_Client = CreateClientOverGfxDevice(backEnd, threaded);
        SetGfxDevice(m_Client);
        m_Client->SetViewport(RectInt{1, 1, 1, 1});
        Sync();
        // In direct mode the viewport runs on the calling thread, where the client is current. The
        // casts give both branches the same type, which the conditional operator needs.
        EXPECT_EQ(backEnd->reached, threaded ? static_cast<GfxDevice*>(backEnd) : static_cast<GfxDevice*>(m_Client)) << threaded;
        EXPECT_EQ(&GetGfxDevice(), m_Client) << "the main thread keeps the client";
        // Cleared before the client is deleted, or the current device would point to a destroyed
        // object. The member is set to null for the same reason.
        SetGfxDevice(nullptr);
        TAVIX_DELETE(m_Client, MemoryLabel::GfxDevice);
        m_Client = nullptr;
    }
}

TEST_F(ClientOverRecording, WithoutAThreadEveryOperationReachesTheBackEndAtOnce)
{
    Start(false);
    EXPECT_FALSE(m_Client->IsSerializing());
    m_Client->SetViewport(RectInt{4, 3, 2, 1});
    // No Sync comes before this check on purpose: the call must already have been carried out when
    // it returns.
    EXPECT_EQ(Count("SetViewport 4 3 2 1"), 1u);
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    EXPECT_NE(RealBufferOf(buffer), nullptr) << "the proxy is filled at once";
    // Nothing is queued in this mode, so there is no later point to wait for and the fence is 0.
    EXPECT_EQ(m_Client->InsertCPUFence(), 0u);
    m_Client->DeleteBuffer(buffer);
    EXPECT_EQ(Count("DeleteBuffer"), 1u);
}
