/*
 * Runs whole downloads from a loopback server through a ScriptDownloadTransfer into a script
 * receiver. The transfer writes into the handler's ring in the background while the test runs the
 * web request update, which delivers the bytes and drops a handler from the delivery list once it
 * has completed or failed. The module, its job queue and the server must be up before a transfer
 * starts. Each test owns its handler and transfer, and destroys the transfer before it releases
 * the handler.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"
#include "Runtime/Services/WebRequest/ScriptDownloadTransfer.h"
#include "Runtime/Services/WebRequest/WebRequestManager.h"
#include "Runtime/Services/WebRequest/WebRequestModule.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Services/WebRequest/WebRequestLoopback.h"
#include "Tests/Runtime/Services/WebRequest/WebRequestScripts.h"

using namespace WebRequestTests;

namespace
{
constexpr uint32_t kTransferRing = 8 * 1024; // smaller than the body: the writer waits on it

// The module up with its queue, a loopback server, and frames of the web request update.
class ScriptTransfer : public testing::Test
{
protected:
    void SetUp() override
    {
        Log().Clear();
        // Saved before InitializeWebRequestModule, which puts its own hook into this slot.
        m_PreviousHook = GetPlayerLoopCallbacks().entries[kLoopWebRequests];
        InitializeWebRequestModule();
        // Initialisation only registers the queue's creation for a later engine step, so the
        // fixture makes the queue itself.
        WebRequestJobQueue::Create();
        m_Server = StartServer();
    }
    void TearDown() override
    {
        // Cleanup runs while the server is still up and ends any transfer left over. It does
        // nothing in the tests that have already called it. The hook stays in its slot after
        // cleanup, so the next line has to put the old one back.
        CleanupWebRequestModule();
        GetPlayerLoopCallbacks().entries[kLoopWebRequests] = m_PreviousHook;
        m_Server.reset();
    }

    ScriptDownloadTransfer* Start(const char* target, ScriptDownloadHandler* handler)
    {
        return ScriptDownloadTransfer::Start(m_Server->Url(target).c_str(), HttpHeaderMap(), handler);
    }
    // A refuseAt of 0 never refuses. The caller keeps a reference and must release it, even when
    // no transfer starts.
    static ScriptDownloadHandler* NewHandler(int32_t refuseAt = 0, uint32_t preallocated = 0)
    {
        return TAVIX_NEW(ScriptDownloadHandler, MemoryLabel::WebRequest, NewReceiver(refuseAt), ReceiveDataMethod(),
                         ReceiveLengthMethod(), preallocated, kTransferRing);
    }
    // Runs the player-loop hook once per millisecond until the delivery list is empty; false when
    // the bound passed.
    static bool RunFramesUntilDelivered()
    {
        const auto end = std::chrono::steady_clock::now() + kTransferBound;
        while (WebRequestManager::GetPendingDeliveryCount() != 0)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            GetPlayerLoopCallbacks().entries[kLoopWebRequests]();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    PlayerLoopCallback m_PreviousHook = nullptr;
    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace

TEST_F(ScriptTransfer, ABodyLargerThanTheRingReachesTheScriptWhole)
{
    // With 0 the handler makes its own arrays, so only the 8192-byte ring limits a chunk. With
    // 3000 the 49152-byte body needs at least 17 calls.
    for (const uint32_t preallocated : {0u, 3000u})
    {
        SCOPED_TRACE(preallocated);
        // SetUp runs once for both passes, so the second must clear what the first recorded.
        Log().Clear();
        ScriptDownloadHandler* handler = NewHandler(0, preallocated != 0 ? NewByteArray(preallocated) : 0);
        ScriptDownloadTransfer* transfer = Start("/big", handler);
        ASSERT_NE(transfer, nullptr);
        ASSERT_TRUE(RunFramesUntilDelivered());
        EXPECT_EQ(Log().bytes, BigBody());
        EXPECT_EQ(Log().lengths, (std::vector<int32_t>{static_cast<int32_t>(BigBody().size())}));
        for (uint32_t length : Log().chunkLengths)
            EXPECT_LE(length, preallocated != 0 ? preallocated : kTransferRing);
        EXPECT_TRUE(handler->IsDone());
        EXPECT_FALSE(handler->HasFailed());
        EXPECT_EQ(handler->GetReceivedByteCount(), BigBody().size());
        transfer->Destroy();
        handler->Release();
    }
}

TEST_F(ScriptTransfer, ACutOffBodyAbandonsTheHandlerAfterWhatArrived)
{
    ScriptDownloadHandler* handler = NewHandler();
    ScriptDownloadTransfer* transfer = Start("/cut", handler);
    ASSERT_TRUE(RunFramesUntilDelivered());
    EXPECT_TRUE(handler->HasFailed());
    EXPECT_FALSE(handler->IsDone()) << "never completed";
    // The server closes after 24576 of 49152 bytes. Fewer may reach the script, so the test checks
    // an upper limit and that what arrived is a prefix of the body.
    EXPECT_LE(Log().bytes.size(), BigBody().size() / 2);
    EXPECT_EQ(Log().bytes, BigBody().substr(0, Log().bytes.size()));
    EXPECT_NE(transfer->GetRequest()->GetError(), nullptr);
    transfer->Destroy();
    handler->Release();
}

TEST_F(ScriptTransfer, ARefusingScriptStopsTheTransfersWriter)
{
    // With 1 the very first chunk is refused, since 1 < 1 is false.
    ScriptDownloadHandler* handler = NewHandler(1);
    ScriptDownloadTransfer* transfer = Start("/big", handler);
    ASSERT_TRUE(RunFramesUntilDelivered());
    EXPECT_TRUE(handler->HasFailed());
    EXPECT_EQ(Log().chunkLengths.size(), 1u);
    // The delivery list can empty before the background transfer has ended, so its end gets a wait
    // of its own. The body is six times the ring, so the writer cannot finish without being let
    // go.
    const auto end = std::chrono::steady_clock::now() + kTransferBound;
    while (!transfer->IsFinished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(transfer->IsFinished()) << "the writer left its full-ring wait";
    transfer->Destroy();
    handler->Release();
}

TEST_F(ScriptTransfer, CleanupAbortsARunningTransferAndItsWriter)
{
    ScriptDownloadHandler* handler = NewHandler();
    // The server sends 1 KiB and then pauses 2 s between pieces, so the whole body would take over
    // a minute and the transfer is sure to be running when cleanup starts.
    ScriptDownloadTransfer* transfer = Start("/stalled", handler);
    EXPECT_EQ(GetWebRequestCounter(), 1u);
    const auto end = std::chrono::steady_clock::now() + kTransferBound;
    while (Log().bytes.empty() && std::chrono::steady_clock::now() < end)
    {
        WebRequestManager::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(Log().bytes.empty());
    EXPECT_EQ(transfer->GetState(), ActiveWebRequest::kWebRequestRunning);
    const auto before = std::chrono::steady_clock::now();
    CleanupWebRequestModule();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the stalled transfer did not hold cleanup";
    EXPECT_TRUE(transfer->IsFinished());
    EXPECT_TRUE(transfer->GetRequest()->IsDone()) << "aborted";
    EXPECT_TRUE(handler->HasFailed());
    // One more update after cleanup has to leave the delivery list empty, so that no later frame
    // reaches the handler released below.
    WebRequestManager::Update();
    EXPECT_EQ(WebRequestManager::GetPendingDeliveryCount(), 0u);
    transfer->Destroy();
    handler->Release();
}

TEST_F(ScriptTransfer, WithoutTheQueueNothingStarts)
{
    // Takes away the queue that SetUp made. Start must then return null and log the reason, and
    // the handler stays with the test.
    CleanupWebRequestModule();
    LogCapture log;
    ScriptDownloadHandler* handler = NewHandler();
    EXPECT_EQ(Start("/", handler), nullptr);
    EXPECT_EQ(log.CountContaining("web request queue"), 1u);
    EXPECT_EQ(WebRequestManager::GetPendingDeliveryCount(), 0u);
    handler->Release();
}
