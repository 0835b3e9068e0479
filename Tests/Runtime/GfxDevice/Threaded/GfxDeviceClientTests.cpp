#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncUpload.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Platform/Metal/MetalAutoreleasePool.h"
#include "Platform/Metal/MetalCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// The recording back-end behind a client: threaded (with the render thread) or not. The back-end
// belongs to the client's worker, which destroys it with the client.
class ClientOverRecording : public ::testing::Test
{
protected:
    void Start(bool threaded, uint32_t streamSize = kGfxMainStreamSize)
    {
        m_BackEnd = TAVIX_NEW(RecordingThreadableGfxDevice, MemoryLabel::GfxDevice);
        m_BackEnd->CreateBackBuffer(64, 64);
        m_Client = CreateClientOverGfxDevice(m_BackEnd, threaded, streamSize);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
            TAVIX_DELETE(m_Client, MemoryLabel::GfxDevice);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Everything written so far has run on the back-end when this returns.
    void Sync() { m_Client->Finish(); }
    size_t Count(const std::string& call) const { return m_BackEnd->CountCalls(call); }

    RecordingThreadableGfxDevice* m_BackEnd = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};

VertexChannelLayout PositionLayout()
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    return layout;
}

// The client's transient store, a position-only declaration and the channels that read it.
struct PositionDraw
{
    DynamicVBO& store;
    VertexDeclaration* declaration;
    ChannelAssigns channels;
};
PositionDraw PositionDrawOf(GfxDeviceClient& client)
{
    ChannelAssigns channels;
    channels.channelMask = 1;
    return {client.GetDynamicVBO(), client.GetVertexDeclaration(PositionLayout()), channels};
}

// A client with a ring and no worker: what it writes stays in the stream for the test to read.
struct StreamOnlyClient
{
    explicit StreamOnlyClient(uint32_t size = kGfxMainStreamSize)
        : client(TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, true, kGfxCreateThreaded | kGfxCreateClientOnly, size))
        , reader(client->GetMainStream())
    {
    }
    ~StreamOnlyClient() { TAVIX_DELETE(client, MemoryLabel::GfxDevice); }
    uint32_t Offset() const { return client->GetMainStream().GetWriterOffset(); }
    GfxDeviceClient* client;
    GfxCommandReader reader;
};
} // namespace

TEST_F(ClientOverRecording, AFrameReachesTheBackEndWithRealObjectsInPlaceOfProxies)
{
    Start(true);
    m_Client->SetViewport(RectInt{1, 2, 30, 40});
    m_Client->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 3);
    // Buffers and the declaration are used long before the worker has made the real ones.
    GfxBuffer* vertices = m_Client->CreateVertexBuffer();
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t triangle[3] = {0, 1, 2};
    m_Client->UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    m_Client->UpdateBuffer(indices, 0, 0, sizeof(triangle), triangle, 0);
    VertexDeclaration* declaration = m_Client->GetVertexDeclaration(PositionLayout());
    EXPECT_EQ(m_Client->GetVertexDeclaration(PositionLayout()), declaration);
    const VertexStreamSource stream{vertices, 12};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    ChannelAssigns channels;
    channels.channelMask = 1;
    m_Client->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    m_Client->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    EXPECT_EQ(m_Client->GetViewport(), (RectInt{1, 2, 30, 40})) << "answered on the client";
    Sync();

    EXPECT_EQ(Count("SetViewport 1 2 30 40"), 1u);
    EXPECT_EQ(Count("Clear 7 255 3"), 1u);
    ASSERT_EQ(m_BackEnd->draws.size(), 2u);
    for (const RecordingThreadableGfxDevice::Draw& draw : m_BackEnd->draws)
    {
        EXPECT_EQ(draw.indexBuffer, RealBufferOf(indices));
        ASSERT_EQ(draw.vertexBuffers.size(), 1u);
        EXPECT_EQ(draw.vertexBuffers[0], RealBufferOf(vertices));
        EXPECT_NE(draw.vertexBuffers[0], vertices) << "the proxy never reaches the back-end";
        EXPECT_EQ(draw.channels, 1u);
        EXPECT_NE(draw.declaration, declaration);
    }
    EXPECT_EQ(m_BackEnd->declarationLookups, 1) << "a proxy used by two draws is resolved once";
    const auto* realVertices = static_cast<RecordingGfxBuffer*>(RealBufferOf(vertices));
    ASSERT_EQ(realVertices->contents.size(), sizeof(positions));
    EXPECT_EQ(std::memcmp(realVertices->contents.data(), positions, sizeof(positions)), 0);

    m_Client->DeleteBuffer(vertices);
    m_Client->DeleteBuffer(indices);
    Sync();
    EXPECT_EQ(Count("DeleteBuffer"), 2u);
}

TEST_F(ClientOverRecording, OneRecordAndOneCreateCommandPerStateDescription)
{
    Start(true);
    GfxBlendState blend;
    const DeviceBlendState* first = m_Client->CreateBlendState(blend);
    EXPECT_EQ(m_Client->CreateBlendState(blend), first);
    blend.flags = GfxBlendState::kSeparateMRTBlend;
    EXPECT_NE(m_Client->CreateBlendState(blend), first);
    m_Client->SetBlendState(first);
    GfxStencilState stencil;
    m_Client->SetStencilState(m_Client->CreateStencilState(stencil), 5);
    Sync();
    EXPECT_EQ(Count("CreateBlendState"), 2u);
    EXPECT_EQ(Count("SetBlendState"), 1u);
    EXPECT_EQ(Count("SetStencilState"), 1u);
    EXPECT_EQ(m_Client->GetRenderStateCount(), 3u);
}

TEST_F(ClientOverRecording, CpuFencesSkipZeroAndWaitOnlyForFencesHandedOut)
{
    Start(true);
    m_Client->SetLastCPUFence(0xFFFFFFFEu);
    EXPECT_EQ(m_Client->InsertCPUFence(), 0xFFFFFFFFu);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 1u);
    EXPECT_EQ(m_Client->InsertCPUFence(), 1u) << "0 is never a fence";

    LogCapture log;
    m_Client->WaitOnCPUFence(2);
    EXPECT_EQ(log.CountContaining("CPU fence is invalid or very old!"), 1u) << "a newer fence logs instead of waiting";
    // The worker counts from 0: its fences are 1 and 2, so a wait for the client's first fence
    // (which the worker also calls 1) returns once it passed the second command.
    m_Client->WaitOnCPUFence(1);
    EXPECT_GE(m_Client->GetWorker()->GetCompletedFence(), 1u);
}

// A present whose back-end takes its time: the next frame starts only after it.
class SlowPresentDevice : public RecordingThreadableGfxDevice
{
public:
    void PresentFrameImpl() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        presented.fetch_add(1);
    }
    std::atomic<int> presented{0};
};

TEST_F(ClientOverRecording, TheMainThreadStaysAtMostOneFrameAhead)
{
    SlowPresentDevice* backEnd = TAVIX_NEW(SlowPresentDevice, MemoryLabel::GfxDevice);
    backEnd->CreateBackBuffer(64, 64);
    m_BackEnd = backEnd;
    m_Client = CreateClientOverGfxDevice(backEnd, true);
    m_Client->BeginFrame();
    EXPECT_EQ(backEnd->presented.load(), 0) << "the first frame does not wait";
    m_Client->EndFrame();
    m_Client->PresentFrame(nullptr);
    EXPECT_TRUE(m_Client->IsPresentPending());
    m_Client->BeginFrame();
    EXPECT_EQ(backEnd->presented.load(), 1) << "frame 2 begins after frame 1 was presented";
    EXPECT_FALSE(m_Client->IsPresentPending());
    m_Client->EndFrame();
    Sync();
}

TEST(GfxDeviceClientStream, PresentsWithoutAFrameStartBetweenThemSignalOnce)
{
    StreamOnlyClient s;
    const int display = 3;
    s.client->PresentFrame(nullptr);
    s.client->PresentFrame(&display);
    for (uint32_t expected : {1u, 2u})
    {
        ASSERT_EQ(s.reader.Id(), kGfxCmdPresentFrame);
        const CmdPresentFrame c = ReadGfxCommand<kGfxCmdPresentFrame>(s.reader);
        const CmdPresentFrame::Header& h = c.header;
        EXPECT_EQ(h.presentNumber, expected);
        EXPECT_EQ(h.signalPresent, expected == 1 ? 1 : 0);
        EXPECT_EQ(h.hasValue, expected == 2 ? 1 : 0);
        if (expected == 2)
        {
            EXPECT_EQ(c.value, 3u);
        }
    }
}

TEST(GfxDeviceClientStream, CommandsThatRepeatTheStoredValueWriteNothing)
{
    StreamOnlyClient s;
    const uint32_t start = s.Offset();
    s.client->EndFrame();
    s.client->SetProjectionFlipY(false);
    s.client->SetSinglePassStereo(0);
    EXPECT_EQ(s.Offset(), start);
    s.client->SetProjectionFlipY(true);
    EXPECT_GT(s.Offset(), start);
}

TEST(GfxDeviceClientStream, BulkDataTakesTheFormItsSizeAsks)
{
    // A 4 KiB ring streams blocks above 2 KiB.
    std::vector<uint8_t> data(4096, 0x5A);
    struct Case
    {
        uint64_t size;
        uint32_t flags;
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
        StreamOnlyClient s(4096);
        // Only the writer runs here: the reader's position stays at 0, so write from 0.
        s.client->WriteBulkData(data.data(), c.size, c.flags);
        EXPECT_EQ(s.Offset(), c.bytes) << c.size;
        if (c.flags == 1)
        {
            const void* address = nullptr;
            s.reader.Ptr(address);
            EXPECT_EQ(address, data.data());
        }
    }
}

TEST(GfxDeviceClientStream, AnInlineItemLargerThanTheRingIsRefusedBeforeAnythingIsWritten)
{
    StreamOnlyClient s(4096);
    std::vector<TextureBinding> bindings(400); // 4,800 bytes in one item
    LogCapture log;
    const uint32_t start = s.Offset();
    s.client->SetTextures(1, static_cast<int>(bindings.size()), bindings.data());
    EXPECT_EQ(s.Offset(), start) << "not even the id";
    EXPECT_EQ(log.CountContaining("more than the command stream holds"), 1u);
    s.client->SetTextures(1, 2, bindings.data());
    EXPECT_EQ(s.Offset(), start + 4 + 8 + 24);
}

TEST(GfxDeviceClientStream, AClientWithoutABackEndShutsDownWithoutWaiting)
{
    // Destroying it must not wait for a reply nobody sends (the test would hang).
    GfxDeviceClient* client = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, true, kGfxCreateThreaded, 4096u);
    EXPECT_NE(client->GetWorker(), nullptr);
    EXPECT_EQ(client->GetBackEnd(), nullptr);
    TAVIX_DELETE(client, MemoryLabel::GfxDevice);
}

TEST_F(ClientOverRecording, NestedContextHandOversTalkToTheWorkerOnlyForTheOutermostPair)
{
    Start(true);
    Sync();
    const int acquires = m_BackEnd->contextAcquires;
    const int releases = m_BackEnd->contextReleases;
    m_Client->AcquireContextOnCurrentThread();
    m_Client->AcquireContextOnCurrentThread();
    EXPECT_FALSE(m_Client->IsSerializing());
    // The calling thread holds the context: this goes to the back-end at once.
    m_Client->SetViewport(RectInt{5, 5, 5, 5});
    EXPECT_EQ(Count("SetViewport 5 5 5 5"), 1u);
    m_Client->ReleaseContextFromCurrentThread();
    EXPECT_FALSE(m_Client->IsSerializing());
    m_Client->ReleaseContextFromCurrentThread();
    EXPECT_TRUE(m_Client->IsSerializing());
    Sync();
    // Worker releases, client acquires; client releases, worker acquires.
    EXPECT_EQ(m_BackEnd->contextAcquires - acquires, 2);
    EXPECT_EQ(m_BackEnd->contextReleases - releases, 2);
    EXPECT_EQ(m_Client->GetContextNesting(), 0);
}

TEST_F(ClientOverRecording, BufferWritesStageOnTheClientAndCheckTheirRangeOnTheWorker)
{
    Start(true);
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    const std::vector<uint8_t> initial(64, 1);
    m_Client->UpdateBuffer(buffer, 0, 0, initial.size(), initial.data(), 0);
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);

    uint8_t* staging = static_cast<uint8_t*>(m_Client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(proxy->stagingSize, 64u) << "offset and size 0 stage the whole buffer";
    const uint32_t before = m_Client->GetMainStream().GetWriterOffset();
    m_Client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(m_Client->GetMainStream().GetWriterOffset(), before) << "nothing written for 0 bytes";
    EXPECT_EQ(proxy->staging, nullptr);

    LogCapture log;
    // One byte past the end, then exactly to the end.
    for (uint64_t offset : {33u, 32u})
    {
        const std::vector<uint8_t> bytes(32, static_cast<uint8_t>(offset));
        m_Client->Write<kGfxCmdEndBufferWrite>({{proxy, offset, 32}});
        m_Client->WriteBulkData(bytes.data(), bytes.size(), 0);
    }
    Sync();
    EXPECT_EQ(log.CountContaining("Illegal offset/size in BeginBufferWrite()"), 1u);
    m_Client->DeleteBuffer(buffer);
    Sync();
}

TEST_F(ClientOverRecording, ReservedIdsAreReportedAndEveryCommandKeepsTheStreamInStep)
{
    Start(true);
    LogCapture log;
    m_Client->SetViewport(RectInt{0, 0, 1, 1});
    m_Client->Write<kGfxCmdReserved10002>();
    Sync();
    EXPECT_EQ(log.CountContaining("Gfx command not handled: 10002 (Last command: 10027)"), 1u);
    // A row listed as written that nothing writes or plays yet: reported too (it has no payload, so
    // only a hand-written id reaches the stream).
    m_Client->Writer().Id(kGfxCmdImmediateBegin);
    Sync();
    EXPECT_EQ(log.CountContaining("Gfx command not handled: 10093 (Last command: 10086)"), 1u);

    // Each command is read whole, played or not (jobs, uploads): the viewport after it arrives intact.
    std::vector<uint8_t> vertices(5000, 1);
    int marker = 100;
    const auto next = [&] { m_Client->SetViewport(RectInt{marker++, 0, 1, 1}); };
    m_Client->Write<kGfxCmdEndAllGeometryJobs>();
    next();
    m_Client->Write<kGfxCmdEndGeometryJob>({7});
    next();
    CmdScheduleGeometryJobs jobs;
    std::vector<CmdScheduleGeometryJobs::Instruction> instructions(3);
    jobs.count = 3;
    jobs.instructions = instructions.data();
    m_Client->Write<kGfxCmdScheduleGeometryJobs>(jobs);
    next();
    CmdScheduleDynamicVBOJobs vboJobs;
    m_Client->Write<kGfxCmdScheduleDynamicVBOGeometryJobs>(vboJobs);
    next();
    CmdDynamicVBOChunkDraw chunk;
    chunk.record.stride = 20;
    chunk.record.vertexCount = 250;
    chunk.record.indexCount = 3;
    m_Client->Write<kGfxCmdDynamicVBOChunkDraw>(chunk);
    m_Client->GetMainStream().WriteStreamingData(vertices.data(), 5000, 4, kGfxStreamPieceSize);
    m_Client->GetMainStream().WriteStreamingData(vertices.data(), 6, 4, kGfxStreamPieceSize);
    next();
    CmdDynamicVBORangeDraw rangeDraw;
    std::vector<CmdDynamicVBORangeDraw::Range> ranges(2);
    rangeDraw.record.rangeCount = 2;
    rangeDraw.ranges = ranges.data();
    m_Client->Write<kGfxCmdDynamicVBORangeDraw>(rangeDraw);
    next();
    m_Client->Write<kGfxCmdCallDisplayList>({nullptr});
    next();
    m_Client->Write<kGfxCmdEndDisplayList>();
    next();
    CmdUploadAsyncResources upload;
    m_Client->Write<kGfxCmdUploadAsyncResources>(upload);
    next();
    CmdWaitForAsyncUpload wait;
    m_Client->Write<kGfxCmdWaitForAsyncUpload>(wait);
    next();
    Sync();
    for (int x = 100; x < marker; ++x)
        EXPECT_EQ(Count("SetViewport " + std::to_string(x) + " 0 1 1"), 1u) << x;
    EXPECT_EQ(log.CountContaining("not handled"), 2u);
}

// A back-end that is slower than the writer: the writer laps a small ring many times and waits.
class SlowViewportDevice : public RecordingThreadableGfxDevice
{
public:
    void SetViewport(const RectInt& rect) override
    {
        if (rect.x % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.push_back(rect.x);
    }
    std::vector<int> seen;
};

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
        if (i % 7 == 0)
            m_Client->Flush();
    }
    Sync();
    ASSERT_EQ(backEnd->seen.size(), static_cast<size_t>(kCommands));
    for (int i = 0; i < kCommands; ++i)
        ASSERT_EQ(backEnd->seen[static_cast<size_t>(i)], i);
}

// Which device the code running a viewport change reaches through GetGfxDevice.
class CurrentDeviceProbe : public RecordingThreadableGfxDevice
{
public:
    void SetViewport(const RectInt&) override { reached = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr; }
    GfxDevice* reached = nullptr;
};

class AutoreleasingDevice : public RecordingThreadableGfxDevice
{
public:
    void SetViewport(const RectInt&) override
    {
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
        EXPECT_EQ(backEnd->reached, threaded ? static_cast<GfxDevice*>(backEnd) : static_cast<GfxDevice*>(m_Client)) << threaded;
        EXPECT_EQ(&GetGfxDevice(), m_Client) << "the main thread keeps the client";
        SetGfxDevice(nullptr);
        TAVIX_DELETE(m_Client, MemoryLabel::GfxDevice);
        m_Client = nullptr;
    }
}

TEST_F(ClientOverRecording, LargeUploadsPassInlineOrStreamedAndArriveIntact)
{
    Start(true);
    for (size_t size : {size_t(2) << 20, size_t(5) << 20, size_t(9) << 20})
    {
        std::vector<uint8_t> pixels(size);
        for (size_t i = 0; i < size; ++i)
            pixels[i] = static_cast<uint8_t>((i * 131) >> 3);
        m_Client->UploadTexture2D(7, 2, pixels.data(), size, 1024, static_cast<int>(size / 4096), 4, 1, 0, 0, 0);
        Sync();
        EXPECT_EQ(Count("UploadTexture2D 7 " + std::to_string(size) + " 1024 " + std::to_string(size / 4096)), 1u);
        EXPECT_TRUE(m_BackEnd->uploadedTexture == pixels) << size;
    }
}

TEST_F(ClientOverRecording, SurfacesTranslateAndFallBackToTheBackBuffer)
{
    Start(true);
    RenderSurfaceHandle color = m_Client->AllocRenderSurface(true);
    EXPECT_EQ(color->width, 0);
    GfxRenderTargetSetup setup{};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    m_Client->SetRenderTargets(setup);
    Sync();
    ASSERT_NE(RealSurfaceOf(color), nullptr);
    RealSurfaceOf(color)->width = 32;
    EXPECT_EQ(m_Client->GetCurrentTargetWidth(), 32) << "a record of width 0 answers its real surface's";
    // The worker bound the real surface, and the back buffer's depth for the missing depth entry.
    EXPECT_EQ(m_BackEnd->activeTargets.color[0], RealSurfaceOf(color));
    EXPECT_EQ(m_BackEnd->activeTargets.depth, m_BackEnd->GetBackBufferDepthSurface());
    m_Client->DeallocRenderSurface(color);
    Sync();
}

TEST_F(ClientOverRecording, ClientsShareOneDeclarationCache)
{
    Start(false);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(cache, nullptr);
    const int references = cache->GetReferenceCount();
    GfxDeviceClient* second = TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, false, kGfxCreateClientOnly, 0u);
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache);
    EXPECT_EQ(cache->GetReferenceCount(), references + 1);
    TAVIX_DELETE(second, MemoryLabel::GfxDevice);
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache) << "the first client still holds it";
    EXPECT_EQ(cache->GetReferenceCount(), references);
}

TEST_F(ClientOverRecording, WithoutAThreadEveryOperationReachesTheBackEndAtOnce)
{
    Start(false);
    EXPECT_FALSE(m_Client->IsSerializing());
    m_Client->SetViewport(RectInt{4, 3, 2, 1});
    EXPECT_EQ(Count("SetViewport 4 3 2 1"), 1u);
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    EXPECT_NE(RealBufferOf(buffer), nullptr) << "the proxy is filled at once";
    EXPECT_EQ(m_Client->InsertCPUFence(), 0u);
    m_Client->DeleteBuffer(buffer);
    EXPECT_EQ(Count("DeleteBuffer"), 1u);
}

TEST_F(ClientOverRecording, BackEndAccessHandsTheContextOverOnlyBehindAThreadedClient)
{
    Start(true);
    SetGfxDevice(m_Client);
    {
        ScopedGfxBackEndAccess access;
        EXPECT_EQ(m_Client->GetContextNesting(), 1);
        EXPECT_TRUE(GetRealGfxDeviceOwnerCheck()) << "this thread may call the back-end now";
        {
            ScopedGfxBackEndAccess nested;
            EXPECT_EQ(m_Client->GetContextNesting(), 1) << "the owner needs no second hand-over";
        }
    }
    EXPECT_EQ(m_Client->GetContextNesting(), 0);
    EXPECT_FALSE(GetRealGfxDeviceOwnerCheck()) << "the render thread owns it again";
    SetGfxDevice(nullptr);

    // Direct: the current device is the back-end, nothing to hand over.
    SetGfxDevice(m_BackEnd);
    SetRealGfxDevice(nullptr);
    {
        ScopedGfxBackEndAccess access;
        EXPECT_EQ(m_Client->GetContextNesting(), 0);
    }
    SetRealGfxDevice(m_BackEnd);
    SetRealGfxDeviceOwnerThread();
    SetGfxDevice(nullptr);
}

TEST_F(ClientOverRecording, ProgramsMadeOnAnotherThreadAreServedThroughTheClientThreadsNextPublish)
{
    Start(true);
    // From the client's thread: written and waited for at once.
    CreateGpuProgramOutput output;
    m_Client->CreateGpuProgram(4, core::string("first"), output);
    EXPECT_EQ(Count("CreateGpuProgram"), 1u);

    // From a loader thread: it never writes into the stream; the client thread's next published
    // command carries the request.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        CreateGpuProgramOutput loaderOutput;
        m_Client->CreateGpuProgram(4, core::string("second"), loaderOutput);
        done.store(true);
    });
    while (!done.load())
    {
        m_Client->Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loader.join();
    Sync();
    EXPECT_EQ(Count("CreateGpuProgram"), 2u);
}

TEST_F(ClientOverRecording, ComputeCopiesAndProceduralDrawsReachTheBackEndWithCellsTranslated)
{
    Start(true);
    std::vector<uint8_t> code(9000);
    code.back() = 42;
    ComputeProgram* program = m_Client->CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(program, nullptr);
    m_Client->DispatchComputeProgram(program, 4, 2, 1);
    // Compute data always streams, whatever its size.
    std::vector<uint8_t> values(6000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint8_t>(i);
    m_Client->SetComputeBufferData(5, values.data(), values.size());
    std::vector<uint8_t> readBack(values.size());
    m_Client->GetComputeBufferData(5, readBack.data(), readBack.size());
    EXPECT_TRUE(readBack == values) << "the read-back waited for the worker";
    const SparseTextureInfo tiles = m_Client->CreateSparseTexture(11, 256, 256, 4, 1, 0);
    EXPECT_EQ(tiles.tileWidth, 32);
    EXPECT_EQ(tiles.tileHeight, 16);
    m_Client->CopyTextureElement(3, 1, 0, 0, 4, 2, 0, 0);
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    m_Client->DrawIndexedNullGeometry(kPrimitiveTriangles, indices, 6, 2, 3);
    m_Client->DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    Sync();
    EXPECT_EQ(Count("CreateComputeProgram 9000 42"), 1u);
    EXPECT_EQ(Count("DispatchComputeProgram 1 4 2 1"), 1u) << "the cell became the back-end's program";
    EXPECT_EQ(Count("SetComputeBufferData 5 6000"), 1u);
    EXPECT_EQ(Count("CreateSparseTexture 11 256"), 1u);
    EXPECT_EQ(Count("CopyTextureElement 3 1 4"), 1u);
    EXPECT_EQ(Count("DrawIndexedNullGeometry " + std::to_string(kPrimitiveTriangles) + " 6 2 3"), 1u);
    EXPECT_EQ(m_BackEnd->lastIndexBuffer, RealBufferOf(indices));
    EXPECT_EQ(Count("DestroyComputeProgram 1"), 1u);
    m_Client->DeleteBuffer(indices);
    Sync();
}

// Constant buffers, bindings, skinning and array uploads reach the back-end with the same values
// whether the client writes commands or calls the back-end itself.
class ClientOverRecordingBothModes : public ClientOverRecording, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ClientOverRecordingBothModes, ConstantBuffersHoldTheBackEndsIdsBehindTheClientsOwn)
{
    Start(GetParam());
    const int sizes[3] = {16, 32, 48};
    ComputeBufferID ids[3] = {};
    m_Client->CreateComputeConstantBuffers(3, sizes, ids);
    for (ComputeBufferID id : ids)
        EXPECT_NE(id, 0u);
    // Bytes 0-15 go to buffer 0, 16-47 to buffer 1 (not dirty), 48-95 to buffer 2 (dirty, unbound).
    std::vector<uint8_t> data(96);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const int32_t bindIndices[3] = {0, 1, -1};
    const uint32_t offsets[3] = {0, 16, 48};
    const uint32_t updateSizes[3] = {16, 32, 48};
    m_Client->UpdateComputeConstantBuffers(3, ids, 0b101, bindIndices, updateSizes, offsets, data.data());
    m_Client->UpdateComputeConstantBuffers(0, ids, 0, bindIndices, updateSizes, offsets, data.data());
    m_Client->DestroyComputeConstantBuffers(3, ids);
    for (ComputeBufferID id : ids)
        EXPECT_EQ(id, 0u) << "the caller's ids are cleared";
    Sync();

    EXPECT_EQ(Count("CreateComputeConstantBuffer 100 16"), 1u);
    EXPECT_EQ(Count("CreateComputeConstantBuffer 102 48"), 1u);
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 100 0 1"), 1u) << "the back-end's id, not the client's";
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 101 1 0"), 1u);
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 102 -1 1"), 1u);
    ASSERT_EQ(m_BackEnd->constantBufferBytes.size(), 1u) << "only the dirty, bound buffer uploads; a count of 0 does nothing";
    EXPECT_EQ(m_BackEnd->constantBufferBytes[0], std::vector<uint8_t>(data.begin(), data.begin() + 16));
    for (const char* destroyed : {"DestroyComputeConstantBuffer 100", "DestroyComputeConstantBuffer 101", "DestroyComputeConstantBuffer 102"})
        EXPECT_EQ(Count(destroyed), 1u) << destroyed;
}

TEST_P(ClientOverRecordingBothModes, TooManyConstantBuffersInOneCallAreRefused)
{
    Start(GetParam());
    std::vector<int> sizes(17, 16);
    std::vector<ComputeBufferID> ids(17, 0);
    LogCapture log;
    m_Client->CreateComputeConstantBuffers(17, sizes.data(), ids.data());
    Sync();
    EXPECT_EQ(log.CountContaining("at most 16 are passed in one call"), 1u);
    EXPECT_EQ(Count("CreateComputeConstantBuffer 100 16"), 0u);
    EXPECT_EQ(ids[0], 0u);
}

TEST_P(ClientOverRecordingBothModes, BindingsSkinningAndArrayUploadsArriveWithRealObjects)
{
    Start(GetParam());
    const ComputeTextureBinding textures[2] = {{7, 2, 4}, {8, 3, 1}};
    const ComputeBufferBinding buffers[1] = {{5, 6, MakeCounterBinding(1, 12)}};
    const ComputeRandomWriteBinding writes[2] = {{kComputeImageTarget | 3, 9, kNoCounterBinding}, {4, 11, MakeCounterBinding(2, 0)}};
    ComputeResourceBindings bindings;
    bindings.textures = textures;
    bindings.textureCount = 2;
    bindings.buffers = buffers;
    bindings.bufferCount = 1;
    bindings.randomWrites = writes;
    bindings.randomWriteCount = 2;
    m_Client->UpdateComputeResources(bindings);

    GfxBuffer* source = m_Client->CreateVertexBuffer();
    GfxBuffer* bones = m_Client->CreateVertexBuffer();
    GfxBuffer* destination = m_Client->CreateVertexBuffer();
    GPUSkinPoseBuffer* pose = m_Client->CreateGPUSkinPoseBuffer();
    GPUSkinningInfo skin;
    skin.sourceBuffer = source;
    skin.sourceStride = 40;
    skin.boneBuffer = bones;
    skin.destinationBuffer = destination;
    skin.vertexCount = 24;
    skin.bonesPerVertex = 4;
    skin.channelMask = kGPUSkinPosition | kGPUSkinNormal;
    skin.lastInBatch = false;
    m_Client->SkinOnGPU(skin, pose);

    std::vector<uint8_t> layers(3 * 64);
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i] = static_cast<uint8_t>(i * 7);
    m_Client->UploadTexture2DArray(21, layers.data(), 64, 4, 4, 3, 5, 1, 0, 0);
    Sync();
    EXPECT_TRUE(m_BackEnd->uploadedTexture == layers);
    std::vector<uint8_t> cubes(2 * 6 * 16, 0x3C);
    m_Client->UploadTextureCubeArray(22, cubes.data(), 16, 2, 2, 5, 1, 0, 0);
    Sync();
    EXPECT_TRUE(m_BackEnd->uploadedTexture == cubes);

    EXPECT_EQ(Count("BindComputeTexture 7 2 4"), 1u);
    EXPECT_EQ(Count("BindComputeTexture 8 3 1"), 1u);
    EXPECT_EQ(Count("BindComputeBuffer 5 6 " + std::to_string(MakeCounterBinding(1, 12))), 1u);
    EXPECT_EQ(Count("BindRandomWrite " + std::to_string(kComputeImageTarget | 3) + " 9 -1"), 1u);
    EXPECT_EQ(Count("BindRandomWrite 4 11 " + std::to_string(MakeCounterBinding(2, 0))), 1u);
    EXPECT_EQ(Count("SkinOnGPU 40 24 4 3 0"), 1u);
    EXPECT_EQ(m_BackEnd->skinBuffers, (std::vector<GfxBuffer*>{RealBufferOf(source), RealBufferOf(bones), RealBufferOf(destination)}));
    EXPECT_EQ(m_BackEnd->skinPose, &m_BackEnd->poseBuffer) << "the pose proxy became the back-end's pose buffer";
    EXPECT_EQ(Count("UploadTexture2DArray 21 64 4 4 3 5"), 1u);
    EXPECT_EQ(Count("UploadTextureCubeArray 22 16 2 2 5"), 1u);

    m_Client->DeleteGPUSkinPoseBuffer(pose);
    for (GfxBuffer* buffer : {source, bones, destination})
        m_Client->DeleteBuffer(buffer);
    Sync();
}

TEST_P(ClientOverRecordingBothModes, PropertySheetsTravelAsCopiesAndEmptyOnesAreNotApplied)
{
    Start(GetParam());
    std::vector<std::pair<float, Vector4f>> applied;
    m_BackEnd->onApplyShaderProperties = [&applied](const ShaderPropertySheet& sheet) {
        const int32_t f = sheet.FindPropertyIndex(ShaderPropertyID("_Fade"), kShaderPropFloat);
        const int32_t v = sheet.FindPropertyIndex(ShaderPropertyID("_Tint"), kShaderPropVector);
        applied.emplace_back(f >= 0 ? sheet.GetFloatAt(f) : -1.0f, v >= 0 ? sheet.GetVectorAt(v) : Vector4f(-1, -1, -1, -1));
    };
    ShaderPropertySheet empty(MemoryLabel::TempAlloc);
    m_Client->ApplyShaderProperties(empty);
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.25f);
    sheet.SetVector(ShaderPropertyID("_Tint"), Vector4f(1, 2, 3, 4), 0);
    m_Client->ApplyShaderProperties(sheet);
    // The caller may change its sheet at once: the worker applies what it was at the call.
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.75f);
    m_Client->ApplyShaderProperties(sheet);
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 1.0f);
    Sync();
    ASSERT_EQ(applied.size(), 2u) << "nothing for the empty sheet";
    EXPECT_EQ(applied[0].first, 0.25f);
    EXPECT_EQ(applied[1].first, 0.75f);
    EXPECT_EQ(applied[1].second, Vector4f(1, 2, 3, 4));
    m_BackEnd->onApplyShaderProperties = nullptr;
}

TEST(GfxDeviceClientStream, APropertySheetIsWrittenInItsStreamFormNotApplied)
{
    StreamOnlyClient s;
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.5f);
    s.client->ApplyShaderProperties(sheet);
    s.client->Writer().Publish();
    ASSERT_EQ(s.reader.Id(), kGfxCmdApplyShaderProperties);
    const CmdApplyShaderProperties c = ReadGfxCommand<kGfxCmdApplyShaderProperties>(s.reader);
    ASSERT_EQ(c.size, sheet.ComputeSerializedSize());
    ShaderPropertySheet read(MemoryLabel::TempAlloc);
    ASSERT_TRUE(read.ReadSerialized(static_cast<const uint8_t*>(c.bytes), static_cast<size_t>(c.size)));
    EXPECT_EQ(read.GetFloatAt(read.FindPropertyIndex(ShaderPropertyID("_Fade"), kShaderPropFloat)), 0.5f);
}

TEST_P(ClientOverRecordingBothModes, DynamicChunksReachTheBackEndsStoreAndEmptyOnesDrawNothing)
{
    Start(GetParam());
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);

    // Drawn without ranges: the open chunk's stride and the release's counts.
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &plain));
    const float values[3] = {1, 2, 3};
    std::memcpy(plain.vertexData, values, sizeof(values));
    store.ReleaseChunk(plain, 3, 0);
    store.DrawChunk(plain, channels, 1, declaration, nullptr, 0);

    // Indexed, drawn through a range of its own.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(store.GetChunk(4, 4, 6, kPrimitiveTriangles, &indexed));
    const float more[4] = {10, 11, 12, 13};
    std::memcpy(indexed.vertexData, more, sizeof(more));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indexed.indexData, indices, sizeof(indices));
    store.ReleaseChunk(indexed, 4, 6);
    const DynamicVBOChunkRange range{4, 4, 3, 6, 3};
    channels.channelMask = 5;
    store.DrawChunk(indexed, channels, 1, declaration, &range, 1);
    const DynamicVBOChunkRange noVertices{4, 0, 0, 0, 3};
    store.DrawChunk(indexed, channels, 1, declaration, &noVertices, 1);

    // Indices asked for and none written, or nothing written at all: sent and drawn by nobody.
    DynamicVBOChunkHandle noIndices, empty;
    ASSERT_TRUE(store.GetChunk(4, 2, 3, kPrimitiveTriangles, &noIndices));
    store.ReleaseChunk(noIndices, 2, 0);
    ASSERT_TRUE(store.GetChunk(4, 2, 0, kPrimitiveTriangles, &empty));
    store.ReleaseChunk(empty, 0, 0);
    store.DrawChunk(empty, channels, 1, declaration, nullptr, 0);
    Sync();

    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    // Direct, the back-end's own store decides about the range without vertices (it draws nothing).
    ASSERT_EQ(backEnd.draws.size(), GetParam() ? 2u : 3u);
    const ChunkRecordingDynamicVBO::Chunk& first = backEnd.chunks[backEnd.draws[0].chunkID];
    ASSERT_EQ(first.vertices.size(), sizeof(values));
    EXPECT_EQ(std::memcmp(first.vertices.data(), values, sizeof(values)), 0);
    EXPECT_TRUE(backEnd.draws[0].ranges.empty());
    EXPECT_NE(backEnd.draws[0].declaration, declaration) << "the proxy became the back-end's declaration";
    EXPECT_EQ(backEnd.draws[0].declaration, ResolveVertexDeclaration(*m_BackEnd, declaration));
    const ChunkRecordingDynamicVBO::Draw& second = backEnd.draws[1];
    EXPECT_EQ(second.channels, 5u);
    ASSERT_EQ(second.ranges.size(), 1u);
    EXPECT_EQ(second.ranges[0].firstVertexByte, 4u);
    EXPECT_EQ(backEnd.chunks[second.chunkID].indices, std::vector<uint16_t>(indices, indices + 6));
    EXPECT_EQ(backEnd.chunks.count(noIndices.chunkID) + backEnd.chunks.count(empty.chunkID), GetParam() ? 0u : 2u)
        << "behind the thread nothing of them leaves the client";
}

TEST_F(ClientOverRecording, ADrawOfAChunkNeverReleasedDrawsNothingAndKeepsTheStreamInStep)
{
    Start(true);
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);
    // A released chunk first, so the store has counts that a careless draw would reuse.
    DynamicVBOChunkHandle released;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &released));
    store.ReleaseChunk(released, 3, 0);
    DynamicVBOChunkHandle open;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &open));
    store.DrawChunk(open, channels, 1, declaration, nullptr, 0);
    const DynamicVBOChunkRange range{4, 3, 0, 0, 3};
    store.DrawChunk(open, channels, 1, declaration, &range, 1);
    m_Client->SetViewport(RectInt{6, 6, 6, 6});
    store.ReleaseChunk(open, 0, 0);
    Sync();
    EXPECT_TRUE(m_BackEnd->Chunks().draws.empty());
    EXPECT_EQ(Count("SetViewport 6 6 6 6"), 1u) << "the stream stayed in step";
}

TEST_F(ClientOverRecording, ADynamicChunkLargerThanTheStreamArrivesWhole)
{
    Start(true, 64 * 1024);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    constexpr uint32_t kVertices = 10000, kStride = 32; // 320,000 bytes through a 64 KiB ring
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(kStride, kVertices, 0, kPrimitiveTriangles, &handle));
    uint8_t* bytes = static_cast<uint8_t*>(handle.vertexData);
    for (uint32_t i = 0; i < kVertices * kStride; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31u + (i >> 12));
    std::vector<uint8_t> expected(bytes, bytes + kVertices * kStride);
    store.ReleaseChunk(handle, kVertices, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    Sync();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_TRUE(backEnd.chunks[handle.chunkID].vertices == expected);
}

TEST_F(ClientOverRecording, ChunksOpenAtOnceKeepTheirOwnStaging)
{
    // As geometry jobs do: a chunk stays open while others are taken, filled and released.
    Start(true);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle first, second, overfilled;
    ASSERT_TRUE(store.GetChunk(4, 2, 0, kPrimitiveTriangles, &first));
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &second));
    ASSERT_NE(first.vertexData, second.vertexData);
    const float a[2] = {1, 2}, b[3] = {7, 8, 9};
    std::memcpy(second.vertexData, b, sizeof(b));
    std::memcpy(first.vertexData, a, sizeof(a));
    store.ReleaseChunk(second, 3, 0);
    store.ReleaseChunk(first, 2, 0);
    // More vertices than were asked for were never staged: nothing is sent.
    ASSERT_TRUE(store.GetChunk(4, 1, 0, kPrimitiveTriangles, &overfilled));
    store.ReleaseChunk(overfilled, 5, 0);
    ChannelAssigns channels;
    const DynamicVBOChunkRange all{4, 0, 3, 0, 0};
    store.DrawChunk(second, channels, 1, nullptr, &all, 1);
    store.DrawChunk(overfilled, channels, 1, nullptr, &all, 1);
    Sync();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    EXPECT_EQ(backEnd.chunks[first.chunkID].vertices.size(), sizeof(a));
    EXPECT_EQ(std::memcmp(backEnd.chunks[first.chunkID].vertices.data(), a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(backEnd.chunks[second.chunkID].vertices.data(), b, sizeof(b)), 0);
    EXPECT_EQ(backEnd.chunks.count(overfilled.chunkID), 0u);
    ASSERT_EQ(backEnd.draws.size(), 1u) << "the chunk never sent draws nothing";
    EXPECT_EQ(backEnd.draws[0].chunkID, second.chunkID);
}

TEST_F(ClientOverRecording, TheBackEndsStoreBelongsToTheWorkerAndKeepsChunksPastTheMainThreadsFrame)
{
    Start(true);
    EXPECT_TRUE(m_BackEnd->Chunks().IsMadeOffMainThread());
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexData, 1, 12);
    store.ReleaseChunk(handle, 3, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    // The main thread may finish its frame before the worker gets to the chunk.
    DynamicVBO::AdvanceFrame();
    Sync();
    ASSERT_EQ(m_BackEnd->Chunks().draws.size(), 1u);
    EXPECT_EQ(m_BackEnd->Chunks().draws[0].chunkID, handle.chunkID);
}

TEST_F(ClientOverRecording, ABackEndInAnInvalidStateConsumesChunksAndDrawsNothing)
{
    Start(true);
    m_BackEnd->Chunks(); // the store exists before the worker runs
    m_BackEnd->validState = false;
    DynamicVBO& store = m_Client->GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(4, 1000, 30, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexData, 7, 4000);
    std::memset(handle.indexData, 0, 60);
    store.ReleaseChunk(handle, 1000, 30);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    m_Client->SetViewport(RectInt{5, 6, 7, 8});
    Sync();
    EXPECT_TRUE(m_BackEnd->Chunks().draws.empty());
    EXPECT_TRUE(m_BackEnd->Chunks().chunks.empty());
    EXPECT_EQ(Count("SetViewport 5 6 7 8"), 1u) << "the stream stayed in step";
    m_BackEnd->validState = true;
}

TEST_P(ClientOverRecordingBothModes, ARecordingPlaysAtItsEndAndAgainAtEachCall)
{
    Start(GetParam());
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt{1, 2, 3, 4});
    m_Client->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(m_Client->GetViewport(), (RectInt{1, 2, 3, 4})) << "the client's own state follows the recording";
    {
        LogCapture log;
        EXPECT_FALSE(m_Client->BeginRecording());
        EXPECT_EQ(log.CountContaining("recordings do not nest"), 1u);
    }
    Sync(); // a wait while recording is recorded, not waited for
    ThreadedDisplayList* list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list, nullptr)) << "Finish waits for an answer: not played again";
    EXPECT_EQ(list, nullptr);

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt{5, 6, 7, 8});
    m_Client->SetStencilRefOrBits(0x35);
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStencilBits(), 0x35) << "kept by the list, no command";
    list->Call(*m_Client, nullptr);
    list->Call(*m_Client, nullptr);
    // Released while its calls may still be playing: the calls keep it until their end.
    list->Release();
    m_Client->SetViewport(RectInt{9, 9, 9, 9});
    Sync();
    EXPECT_EQ(Count("SetViewport 1 2 3 4"), 1u) << "played at the end only, not while recorded";
    EXPECT_EQ(Count("Clear 1 255 0"), 1u);
    EXPECT_EQ(Count("SetViewport 5 6 7 8"), 3u) << "once at its end, once per call";
    EXPECT_EQ(Count("SetViewport 9 9 9 9"), 1u) << "the main stream goes on after the list";
}

TEST_P(ClientOverRecordingBothModes, ARecordingThatUploadsATextureIsPlayedOnceThenDropped)
{
    Start(GetParam());
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x7F);
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->UploadTexture2D(12, 2, pixels.data(), pixels.size(), 16, 16, 4, 1, 0, 0, 0);
    m_Client->SetViewport(RectInt{3, 3, 3, 3});
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(&pixels);
    EXPECT_FALSE(m_Client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(Count("UploadTexture2D 12 1024 16 16"), 1u);
    EXPECT_EQ(Count("SetViewport 3 3 3 3"), 1u);

    // Behind the thread a CPU fence handed out while recording passes once, at the recording's end;
    // without it the fence is not recorded at all.
    ASSERT_TRUE(m_Client->BeginRecording());
    const uint32_t fence = m_Client->InsertCPUFence();
    EXPECT_EQ(m_Client->EndRecording(&list, nullptr), !GetParam());
    m_Client->WaitOnCPUFence(fence);
    if (list != nullptr)
        list->Release();
}

TEST_P(ClientOverRecordingBothModes, AnEmptyRecordingHoldsOnlyTheListsEnd)
{
    Start(GetParam());
    ASSERT_TRUE(m_Client->BeginRecording());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    uint32_t id = 0;
    ASSERT_EQ(list->GetBytes().size(), sizeof(id));
    std::memcpy(&id, list->GetBytes().data(), sizeof(id));
    EXPECT_EQ(id, static_cast<uint32_t>(kGfxCmdEndDisplayList));
    EXPECT_TRUE(list->GetPatches().Empty());
    list->Call(*m_Client, nullptr);
    list->Release();
    m_Client->SetViewport(RectInt{2, 2, 2, 2});
    Sync();
    EXPECT_EQ(Count("SetViewport 2 2 2 2"), 1u) << "the main stream stayed in step after the calls";
}

TEST_P(ClientOverRecordingBothModes, TheDeviceBatcherDrawsOneChunkOfTransformedMeshesOnTheBackEndsStore)
{
    Start(GetParam());
    VertexDeclaration* declaration = m_Client->GetVertexDeclaration(PositionLayout());
    ChannelAssigns channels;
    channels.channelMask = 1;
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ChannelInfo layout[kVertexChannelCount] = {};
    layout[0] = ChannelInfo{0, 0, 0, 3};
    const DynamicBatchVertexSource source{reinterpret_cast<const uint8_t*>(triangle), sizeof(triangle), layout,
                                          {0, 0, 0, 0}, {12, 0, 0, 0}, 3, layout};
    const uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.Get(0, 3) = 10;
    m_Client->BeginDynamicBatching(channels, 1, 12, declaration, 6, 6, kPrimitiveTriangles);
    m_Client->AddDynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, indices, 3, 0);
    m_Client->AddDynamicBatchMesh(moved, source, 0, 3, indices, 3, 0);
    m_Client->AddDynamicBatchMesh(moved, source, 0, 3, indices, 3, 0); // past the six vertices: refused
    m_Client->EndDynamicBatching(kNoScaleTransform);
    m_Client->SetViewport(RectInt{7, 7, 7, 7});
    Sync();

    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_EQ(backEnd.draws[0].declaration, ResolveVertexDeclaration(*m_BackEnd, declaration)) << "the proxy was resolved";
    const std::vector<uint8_t>& bytes = backEnd.chunks[backEnd.draws[0].chunkID].vertices;
    ASSERT_EQ(bytes.size(), 6u * 12u);
    std::vector<float> positions(18);
    std::memcpy(positions.data(), bytes.data(), bytes.size());
    EXPECT_EQ(positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 11, 0, 0, 10, 1, 0}));
    EXPECT_EQ(Count("SetViewport 7 7 7 7"), 1u) << "the stream stayed in step";
}

TEST_P(ClientOverRecordingBothModes, RecreatingDeviceResourcesIsTheBackEndsOwnBusiness)
{
    // The back-end recreates its objects itself when it finds its context lost; from the client the
    // call would recreate them under a context that is fine.
    Start(GetParam());
    const int acquires = m_BackEnd->contextAcquires;
    m_Client->RecreateDeviceResources();
    Sync();
    EXPECT_EQ(Count("RecreateDeviceResources"), 0u);
    EXPECT_EQ(m_BackEnd->contextAcquires, acquires) << "no hand-over for it either";
}

// --- Geometry jobs behind the client ------------------------------------------------------------

namespace
{
constexpr int kDynamicBufferUsage = 1;

// The mapped-buffer job: positions 0, 1, 2... into the vertices, indices 0, 1, 2 into the indices.
void WriteCountingGeometry(void* data)
{
    GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    float* vertices = static_cast<float*>(output.vertexData);
    for (uint32_t i = 0; vertices != nullptr && i < output.vertexByteSize / 4; ++i)
        vertices[i] = static_cast<float>(i);
    uint16_t* indices = static_cast<uint16_t*>(output.indexData);
    for (uint32_t i = 0; indices != nullptr && i < output.indexByteSize / 2; ++i)
        indices[i] = static_cast<uint16_t>(i);
}

// The dynamic job: every byte of its vertices holds its job's reserved word (its number).
void FillWithJobNumber(void* job)
{
    DynamicVBOGeometryJob& j = *static_cast<DynamicVBOGeometryJob*>(job);
    if (j.vertexData != nullptr)
        std::memset(j.vertexData, static_cast<int>(0xA0 + j.reserved), size_t(j.vertexStride) * j.vertexCount);
}
std::atomic<int> s_FinishedJobSets{0};
void CountFinishedSet(void* header)
{
    s_FinishedJobSets++;
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

// The job system for the tests that schedule jobs, made when the process has none.
class JobSystemScope
{
public:
    JobSystemScope()
    {
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_Made = true;
        }
    }
    ~JobSystemScope()
    {
        if (m_Made)
            DestroyJobSystem();
    }

private:
    bool m_Made = false;
};
} // namespace

TEST(GfxDeviceClientStream, OnlyLiveJobFencesAreEndedAndEndingAllFreesThePool)
{
    StreamOnlyClient s;
    VersionedHandlePool& fences = s.client->GetGeometryJobFences();
    const uint32_t first = fences.Allocate();
    const uint32_t second = fences.Allocate();
    s.client->EndGeometryJob(first);
    s.client->EndGeometryJob(first);              // ended before
    s.client->EndGeometryJob(second + 0x1000000); // the index of a live fence with another version
    s.client->EndGeometryJob(0x00ABCDEF);         // never handed out
    s.client->EndAllGeometryJobs();
    EXPECT_FALSE(fences.IsValid(second));

    ASSERT_EQ(s.reader.Id(), kGfxCmdEndGeometryJob);
    EXPECT_EQ(ReadGfxCommand<kGfxCmdEndGeometryJob>(s.reader).index, first & VersionedHandlePool::kIndexMask);
    EXPECT_EQ(s.reader.Id(), kGfxCmdEndAllGeometryJobs) << "one end for the one live fence, then the end of all";
}

TEST_P(ClientOverRecordingBothModes, MappedJobsWriteIntoTheRealBuffersOfProxiesMadeInTheSameFrame)
{
    JobSystemScope jobs;
    Start(GetParam());
    // Made, sized and scheduled before the worker has made the real buffers.
    GfxBuffer* vertices = m_Client->CreateVertexBuffer();
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    m_Client->UpdateBuffer(vertices, kDynamicBufferUsage, 0, 48, nullptr, 0);
    m_Client->UpdateBuffer(indices, kDynamicBufferUsage, 0, 12, nullptr, 0);
    GeometryJobOutput output{};
    const uint32_t fence = m_Client->GetGeometryJobFences().Allocate();
    const GeometryJobInstruction job{fence, &output, vertices, 8, 24, indices, 0, 6};
    m_Client->ScheduleGeometryJobs(&WriteCountingGeometry, &job, 1);
    m_Client->EndGeometryJob(fence);
    Sync();

    EXPECT_EQ(Count("BeginBufferWrite 8 24"), 1u);
    EXPECT_EQ(Count("BeginBufferWrite 0 6"), 1u);
    EXPECT_EQ(Count("EndBufferWrite 24") + Count("EndBufferWrite 6"), 2u) << "the commit ends both writes";
    EXPECT_EQ(static_cast<ThreadedBuffer*>(vertices)->staging, nullptr) << "no staging on the client: the job wrote the real buffer";
    const std::vector<uint8_t>& vertexBytes = static_cast<RecordingGfxBuffer*>(RealBufferOf(vertices))->contents;
    ASSERT_GE(vertexBytes.size(), 32u);
    float written[6];
    std::memcpy(written, vertexBytes.data() + 8, sizeof(written));
    EXPECT_EQ(std::vector<float>(written, written + 6), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    const std::vector<uint8_t>& indexBytes = static_cast<RecordingGfxBuffer*>(RealBufferOf(indices))->contents;
    ASSERT_GE(indexBytes.size(), 6u);
    uint16_t triangle[3];
    std::memcpy(triangle, indexBytes.data(), sizeof(triangle));
    EXPECT_EQ(std::vector<uint16_t>(triangle, triangle + 3), (std::vector<uint16_t>{0, 1, 2}));

    if (GetParam())
    {
        // A job set runs once: its memory is the run's, so a recording holding it is not kept.
        const uint32_t recorded = m_Client->GetGeometryJobFences().Allocate();
        GeometryJobOutput recordedOutput{};
        const GeometryJobInstruction again{recorded, &recordedOutput, vertices, 0, 8, nullptr, 0, 0};
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->ScheduleGeometryJobs(&WriteCountingGeometry, &again, 1);
        ThreadedDisplayList* list = nullptr;
        EXPECT_FALSE(m_Client->EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        m_Client->EndGeometryJob(recorded);
        Sync();
        EXPECT_EQ(Count("BeginBufferWrite 0 8"), 1u) << "played once, at the recording's end";
    }
    m_Client->DeleteBuffer(vertices);
    m_Client->DeleteBuffer(indices);
    Sync();
}

TEST_P(ClientOverRecordingBothModes, ADynamicJobSetFillsTheChunkItsHandleNamesAndDrawsWithoutRanges)
{
    JobSystemScope jobs;
    Start(GetParam());
    auto [store, declaration, channels] = PositionDrawOf(*m_Client);
    // The last release on the client wrote nothing: a draw that tested its counts would draw nothing.
    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(store.GetChunk(4, 1, 0, kPrimitiveTriangles, &empty));
    store.ReleaseChunk(empty, 0, 0);

    // Strides 12 and 16: bytes 0-35 and 48-79 of two vertices of stride 48.
    const int before = s_FinishedJobSets.load();
    void* block = TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(DynamicVBOGeometryJobsHeader) + 2 * sizeof(DynamicVBOGeometryJob));
    DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
    header->fence = m_Client->GetGeometryJobFences().Allocate();
    const uint32_t fence = header->fence;
    DynamicVBOGeometryJob* set = header->GetJobs();
    set[0] = DynamicVBOGeometryJob{nullptr, nullptr, 3, 0, 12, 0};
    set[1] = DynamicVBOGeometryJob{nullptr, nullptr, 2, 0, 16, 1};
    DynamicVBOChunkHandle chunk;
    m_Client->ScheduleDynamicVBOGeometryJobs(&FillWithJobNumber, &CountFinishedSet, set, 2, kPrimitiveTriangles, &chunk);
    EXPECT_NE(chunk.chunkID, DynamicVBOChunkHandle::kInvalidChunkID);
    m_Client->EndGeometryJob(fence);
    store.DrawChunk(chunk, channels, 1, declaration, nullptr, 0);
    Sync();

    EXPECT_EQ(s_FinishedJobSets.load(), before + 1);
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    ASSERT_EQ(backEnd.draws.size(), 1u);
    EXPECT_EQ(backEnd.draws[0].chunkID, chunk.chunkID) << "the id the caller holds is the chunk the jobs filled";
    EXPECT_TRUE(backEnd.draws[0].ranges.empty());
    const std::vector<uint8_t>& bytes = backEnd.chunks[chunk.chunkID].vertices;
    ASSERT_EQ(bytes.size(), 96u) << "committed as two vertices of stride 48";
    std::vector<uint8_t> expected(96, 0);
    std::fill(expected.begin(), expected.begin() + 36, 0xA0);
    std::fill(expected.begin() + 48, expected.begin() + 80, 0xA1);
    EXPECT_EQ(bytes, expected);
}

// --- Asynchronous uploads behind the client -------------------------------------------------------

namespace
{
// Hooks in place of the upload manager: they log each step with its values and the thread it ran on;
// the request is done after two steps.
struct UploadHookLog
{
    std::vector<std::vector<int>> steps;
    std::vector<std::thread::id> threads;
    int oldestReadWaits = 0;
    int pendingSteps = 2;
};
UploadHookLog* s_UploadLog = nullptr;
const GfxAsyncUploadHooks kLoggingUploadHooks{
    [](int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID) {
        s_UploadLog->steps.push_back({timeSliceMs, bufferSizeMB, static_cast<int>(stopTextureID)});
        s_UploadLog->threads.push_back(std::this_thread::get_id());
        s_UploadLog->pendingSteps--;
    },
    [](AsyncUploadRequest* request, uint32_t version) { return request == nullptr || version != 7 || s_UploadLog->pendingSteps <= 0; },
    [] { s_UploadLog->oldestReadWaits++; }};
} // namespace

TEST_P(ClientOverRecordingBothModes, UploadStepsAndWaitsRunOnTheThreadThatDrivesTheBackEnd)
{
    Start(GetParam());
    UploadHookLog log;
    s_UploadLog = &log;
    SetGfxAsyncUploadHooks(&kLoggingUploadHooks);
    alignas(8) uint8_t request[64] = {};
    m_Client->UploadAsyncResources(5, 16, 0);
    m_Client->WaitForAsyncUpload(42, reinterpret_cast<AsyncUploadRequest*>(request), 7, 8);
    m_Client->SetViewport(RectInt{4, 4, 4, 4});
    Sync();
    SetGfxAsyncUploadHooks(nullptr);
    s_UploadLog = nullptr;

    // The step, then the wait's steps of 2 ms stopping after its texture until the request is done.
    EXPECT_EQ(log.steps, (std::vector<std::vector<int>>{{5, 16, 0}, {2, 8, 42}}));
    EXPECT_EQ(log.oldestReadWaits, 1);
    for (const std::thread::id& thread : log.threads)
        EXPECT_EQ(thread == std::this_thread::get_id(), !GetParam()) << "behind the thread the render thread runs them";
    EXPECT_EQ(Count("SetViewport 4 4 4 4"), 1u) << "the stream stayed in step";
}

INSTANTIATE_TEST_SUITE_P(ThreadedAndDirect, ClientOverRecordingBothModes, ::testing::Values(true, false));

TEST(GfxDeviceClientStream, ComputeBindingsAreWrittenFieldByFieldWithoutAlignmentSkips)
{
    // id, texture count, one texture (12), sampler count, buffer count, one buffer (8 + 8 at 4-byte
    // alignment), random-write count, one random write (16 + 8): 72 bytes from either 4-byte position.
    const ComputeTextureBinding texture{7, 2, 4};
    const ComputeBufferBinding buffer{5, 6, MakeCounterBinding(1, 12)};
    const ComputeRandomWriteBinding write{4, 11, MakeCounterBinding(2, 0)};
    ComputeResourceBindings bindings;
    bindings.textures = &texture;
    bindings.textureCount = 1;
    bindings.buffers = &buffer;
    bindings.bufferCount = 1;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    for (uint32_t startModulo : {0u, 4u})
    {
        StreamOnlyClient s;
        while (s.Offset() % 8 != startModulo)
            s.client->BlendBarrier(); // the id alone
        s.client->UpdateComputeResources(bindings);
        const uint32_t before = s.Offset() - 72;
        EXPECT_EQ(before % 8, startModulo);
        s.client->Writer().Publish();
        uint32_t id = s.reader.Id();
        while (id == kGfxCmdBlendBarrier)
            id = s.reader.Id();
        ASSERT_EQ(id, kGfxCmdUpdateComputeResources);
        CmdUpdateComputeResources c;
        s.reader.Read<kGfxCmdUpdateComputeResources>(c);
        ASSERT_EQ(c.bindings.bufferCount, 1);
        EXPECT_EQ(c.bindings.buffers[0].counterBinding, buffer.counterBinding);
        ASSERT_EQ(c.bindings.randomWriteCount, 1);
        EXPECT_EQ(c.bindings.randomWrites[0].id, 11u);
        EXPECT_EQ(c.bindings.randomWrites[0].counterBinding, write.counterBinding);
    }
}

TEST_F(ClientOverRecording, TheFramesRenderTimeLeavesOutTheWriterWaitingOnAFullStream)
{
    SlowViewportDevice* backEnd = TAVIX_NEW(SlowViewportDevice, MemoryLabel::GfxDevice);
    backEnd->CreateBackBuffer(64, 64);
    m_BackEnd = backEnd;
    m_Client = CreateClientOverGfxDevice(backEnd, true, 1024);
    const auto begin = std::chrono::steady_clock::now();
    m_Client->BeginFrameStats();
    for (int i = 0; i < 3000; ++i) // 30 slow commands of 1 ms each behind a 1 KiB ring
        m_Client->SetViewport(RectInt{i, 0, 1, 1});
    m_Client->EndFrameStats();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double waited = m_Client->GetMainStream().GetWriterWaitTime();
    EXPECT_GT(waited, 0.0) << "the writer slept on the full ring";
    EXPECT_LT(m_Client->GetFrameStats().GetRenderTime(), elapsed - waited + 0.002);
    Sync();
}

TEST_F(ClientOverRecording, ARecordedChunkKeepsItsBytesInTheList)
{
    Start(true);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    ASSERT_TRUE(m_Client->BeginRecording());
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(4, 1500, 0, kPrimitiveTriangles, &handle)); // 6,000 bytes: more than one piece
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    std::memcpy(handle.vertexData, bytes.data(), bytes.size());
    store.ReleaseChunk(handle, 1500, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    list->Call(*m_Client, nullptr);
    m_Client->SetViewport(RectInt{4, 4, 4, 4});
    Sync();
    list->Release();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    EXPECT_EQ(backEnd.draws.size(), 2u) << "at the recording's end and at the call";
    EXPECT_TRUE(backEnd.chunks[handle.chunkID].vertices == bytes);
    EXPECT_EQ(Count("SetViewport 4 4 4 4"), 1u) << "the main stream stayed in step";
}

TEST_F(ClientOverRecording, ListsCallListsFourLevelsDeepAndNoDeeper)
{
    Start(true);
    std::vector<ThreadedDisplayList*> lists;
    for (int level = 1; level <= 4; ++level)
    {
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->SetViewport(RectInt{level, 0, 1, 1});
        if (!lists.empty())
            lists.back()->Call(*m_Client, nullptr);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list, nullptr)) << level;
        lists.push_back(list);
    }
    lists.back()->Call(*m_Client, nullptr);
    {
        LogCapture log;
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->SetViewport(RectInt{5, 0, 1, 1});
        lists.back()->Call(*m_Client, nullptr);
        ThreadedDisplayList* tooDeep = nullptr;
        EXPECT_FALSE(m_Client->EndRecording(&tooDeep, nullptr));
        EXPECT_EQ(tooDeep, nullptr);
        EXPECT_EQ(log.CountContaining("levels deep"), 1u);
    }
    // The lists hold the ones they call: releasing the callers' references in any order is safe.
    for (ThreadedDisplayList* list : lists)
        list->Release();
    Sync();
    // Level i plays at its own end, inside every deeper list's end, and in the final call of level 4.
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(Count("SetViewport " + std::to_string(level) + " 0 1 1"), static_cast<size_t>(6 - level)) << level;
    EXPECT_EQ(Count("SetViewport 5 0 1 1"), 1u);
}
