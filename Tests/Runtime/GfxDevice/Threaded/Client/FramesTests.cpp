#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's frames: the present throttle, CPU fences, the context hand-over and frame statistics.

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
