/*
 * Drives a ScriptDownloadHandler by hand, with the test playing both the transport and the player
 * loop. ReceiveContentLength and ReceiveData put a length and bytes in, and DeliverPendingData
 * hands them to a Receiver script object, which records its calls in the shared Log() that the
 * tests then read. DeliverPendingData returns false while more may come and true once the handler
 * has completed or failed. A write that does not fit the ring blocks until a frame drains it, so
 * tests that overfill the ring put the writer on a second thread and run the frames on their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Services/WebRequest/WebRequestScripts.h"

using namespace WebRequestTests;

namespace
{
// Small enough that short writes wrap it and that the 62 bytes of kBody cannot fit at once.
constexpr uint32_t kSmallRing = 16;
constexpr auto kBoundedWait = std::chrono::seconds(5);

// All 62 characters differ, so a lost, repeated or swapped byte shows up when Log().bytes is
// compared.
const std::string kBody = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class ScriptDelivery : public testing::Test
{
protected:
    void SetUp() override { Log().Clear(); }
    void TearDown() override
    {
        if (m_Handler != nullptr)
            m_Handler->Release();
    }

    // TearDown releases only the handler held in m_Handler, so a test calls this once. A receiver
    // of 0 means no script object, and a preallocated of 0 leaves the handler to make its own
    // arrays.
    ScriptDownloadHandler* Make(uint32_t receiver, uint32_t preallocated = 0, uint32_t ring = kSmallRing)
    {
        m_Handler = TAVIX_NEW(ScriptDownloadHandler, MemoryLabel::WebRequest, receiver, ReceiveDataMethod(), ReceiveLengthMethod(),
                              preallocated, ring);
        return m_Handler;
    }
    // Returns how many bytes the handler took. With no frame running on another thread, a write
    // larger than the ring's free space would not return.
    uint32_t Write(const std::string& bytes) { return m_Handler->ReceiveData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // Delivers frame by frame until the future is ready; false when it never got there.
    template <class T>
    bool DeliverUntilReady(std::future<T>& future)
    {
        const auto end = std::chrono::steady_clock::now() + kBoundedWait;
        // The 1 ms wait is also the pause between frames. The deadline is checked before each
        // delivery, so a stuck writer ends the loop after about 5 s.
        while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_Handler->DeliverPendingData();
        }
        return true;
    }

    ScriptDownloadHandler* m_Handler = nullptr;
};
} // namespace

TEST_F(ScriptDelivery, BytesThatWrapTheRingArriveInTwoCallsOfOneFrame)
{
    Make(NewReceiver());
    EXPECT_TRUE(m_Handler->DeliversToScript());
    EXPECT_EQ(m_Handler->GetCapacity(), kSmallRing);
    ASSERT_EQ(Write(kBody.substr(0, 12)), 12u);
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    ASSERT_EQ(Write(kBody.substr(12, 10)), 10u); // 4 bytes up to the ring's end, 6 from its start
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    EXPECT_EQ(Log().chunkLengths, (std::vector<uint32_t>{12, 4, 6}));
    EXPECT_EQ(Log().bytes, kBody.substr(0, 22));
    EXPECT_EQ(m_Handler->GetReceivedByteCount(), 22u);
    EXPECT_FALSE(m_Handler->DeliverPendingData()) << "nothing pending: nothing called";
    EXPECT_EQ(Log().chunkLengths.size(), 3u);
}

TEST_F(ScriptDelivery, APreallocatedArrayShorterThanTheDataTakesItInPiecesOfItsLength)
{
    Make(NewReceiver(), NewByteArray(5));
    ASSERT_EQ(Write(kBody.substr(0, 12)), 12u);
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    // 12 bytes through a 5-byte array make 5, 5 and the 2 left over, so the length argument, not
    // the array's own length, says how much is valid.
    EXPECT_EQ(Log().chunkLengths, (std::vector<uint32_t>{5, 5, 2}));
    EXPECT_EQ(Log().bytes, kBody.substr(0, 12));
    ASSERT_EQ(Log().arrays.size(), 3u);
    EXPECT_EQ(Log().arrays[0], Log().arrays[1]) << "every chunk in the one array";
    EXPECT_EQ(Log().arrays[1], Log().arrays[2]);
}

TEST_F(ScriptDelivery, WithoutAPreallocatedArrayEachFrameGetsANewOne)
{
    Make(NewReceiver());
    Write("abc");
    m_Handler->DeliverPendingData();
    Write("def");
    m_Handler->DeliverPendingData();
    ASSERT_EQ(Log().arrays.size(), 2u);
    EXPECT_NE(Log().arrays[0], Log().arrays[1]);
}

TEST_F(ScriptDelivery, ALengthIsAnnouncedOnceBeforeTheData)
{
    Make(NewReceiver());
    m_Handler->ReceiveContentLength(22);
    m_Handler->ReceiveContentLength(22); // the transport repeats it before every chunk
    Write("abc");
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    // This frame has neither a new length nor data, so 22 must not be announced again.
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    EXPECT_EQ(Log().lengths, (std::vector<int32_t>{22}));
    EXPECT_EQ(Log().bytes, "abc");
}

TEST_F(ScriptDelivery, CompletionWaitsForTheRingToDrainAndThenEndsDelivery)
{
    Make(NewReceiver());
    // 62 bytes do not fit in 16, so Write blocks until the loop below has delivered enough, and
    // OnCompleteContent blocks until the last bytes are out. On a single thread this would hang.
    std::future<void> writer = std::async(std::launch::async, [this] {
        Write(kBody); // four times the ring
        m_Handler->OnCompleteContent();
    });
    ASSERT_TRUE(DeliverUntilReady(writer)) << "the writer never finished";
    EXPECT_EQ(Log().bytes, kBody) << "every byte went out before the completion";
    EXPECT_TRUE(m_Handler->IsDone());
    EXPECT_TRUE(m_Handler->DeliverPendingData()) << "the completion ends delivery";
    const size_t calls = Log().chunkLengths.size();
    Write("late");
    EXPECT_EQ(Log().chunkLengths.size(), calls);
}

TEST_F(ScriptDelivery, BytesWrittenWhileAFrameDeliversWaitForTheNextFrame)
{
    // The writer tops up the tiny ring while a slow receiver takes each piece: a frame hands out
    // only what it counted at its start, in arrays of that length, and never fails for it.
    Make(NewReceiver());
    // Runs inside each ReceiveData call. At 100 microseconds a chunk against the writer's 30 a
    // piece, new bytes keep arriving while a frame is still delivering.
    Log().duringChunk = [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); };
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += kBody;
    std::future<void> writer = std::async(std::launch::async, [&] {
        // Pieces of a length the ring's does not divide, so frames find it part full and wrapped.
        constexpr size_t kPiece = 5;
        for (size_t at = 0; at < body.size(); at += kPiece)
        {
            Write(body.substr(at, kPiece));
            std::this_thread::sleep_for(std::chrono::microseconds(30));
        }
        m_Handler->OnCompleteContent();
    });
    const auto end = std::chrono::steady_clock::now() + kBoundedWait;
    // Polls without waiting, so frames follow each other directly. The deadline also ends the
    // loop, which lets the assertion below report a stuck writer.
    while (writer.wait_for(std::chrono::seconds(0)) != std::future_status::ready && std::chrono::steady_clock::now() < end)
        m_Handler->DeliverPendingData();
    ASSERT_EQ(writer.wait_for(kBoundedWait), std::future_status::ready) << "the writer never finished";
    EXPECT_FALSE(m_Handler->HasFailed());
    EXPECT_TRUE(m_Handler->IsDone());
    EXPECT_EQ(Log().bytes, body);
    EXPECT_EQ(Log().overlongChunks, 0);
}

TEST_F(ScriptDelivery, AReceiverThatRefusesIsNeverCalledAgainAndReleasesAWaitingWriter)
{
    // The receiver answers m_Chunks < m_RefuseAt: with 2, the first chunk gives true and the
    // second gives false.
    Make(NewReceiver(2));
    std::future<uint32_t> writer = std::async(std::launch::async, [this] { return Write(kBody); });
    // The first call is accepted, the second refused; the writer blocked on the full ring returns.
    for (int frame = 0; frame < 1000 && Log().chunkLengths.size() < 2; ++frame)
    {
        m_Handler->DeliverPendingData();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(writer.wait_for(kBoundedWait), std::future_status::ready) << "the writer stayed blocked";
    EXPECT_LT(writer.get(), kBody.size()) << "the rest was dropped";
    EXPECT_TRUE(m_Handler->HasFailed());
    EXPECT_EQ(Log().chunkLengths.size(), 2u);
    EXPECT_TRUE(m_Handler->DeliverPendingData());
    EXPECT_EQ(Write("more"), 0u);
    m_Handler->OnCompleteContent(); // returns at once on a failed handler
    EXPECT_EQ(Log().chunkLengths.size(), 2u);
}

TEST_F(ScriptDelivery, ARaisingLengthMethodFailsTheHandlerBeforeAnyData)
{
    LogCapture log;
    Make(NewReceiver(0, true));
    m_Handler->ReceiveContentLength(10);
    Write("abc");
    // The length goes out before the data, so the exception ends this frame before "abc" is
    // delivered, and the true result says that no more frames are needed.
    EXPECT_TRUE(m_Handler->DeliverPendingData());
    EXPECT_TRUE(m_Handler->HasFailed());
    EXPECT_EQ(Log().lengths, (std::vector<int32_t>{10}));
    EXPECT_TRUE(Log().chunkLengths.empty());
    EXPECT_EQ(log.Entries().size(), 1u) << "the exception is logged";
}

TEST_F(ScriptDelivery, WithoutAReceiverTheBytesAreDrainedUncalled)
{
    Make(0);
    Write("abc");
    EXPECT_FALSE(m_Handler->DeliverPendingData());
    // The ring has to empty even with nobody to call, or a writer would wait on it for ever.
    EXPECT_EQ(m_Handler->GetDataLength(), 0u);
    EXPECT_TRUE(Log().chunkLengths.empty());
}

TEST_F(ScriptDelivery, TheHandlerFreesItsScriptHandles)
{
    // The tests compare against the count at the start, because other handles may be alive. The
    // two added ones are the receiver's and the array's; the method lookups add none.
    const int before = ScriptingGCHandleCount();
    Make(NewReceiver(), NewByteArray(4));
    EXPECT_EQ(ScriptingGCHandleCount(), before + 2);
    m_Handler->Release();
    // Cleared so that TearDown does not release the handler a second time.
    m_Handler = nullptr;
    EXPECT_EQ(ScriptingGCHandleCount(), before);

    // An upload handler follows the same rule: it is given the handle through SetScriptHandle and
    // frees it on its last release.
    UploadHandlerRaw* upload = TAVIX_NEW(UploadHandlerRaw, MemoryLabel::WebRequest, nullptr, 0);
    upload->SetScriptHandle(NewReceiver());
    upload->Release();
    EXPECT_EQ(ScriptingGCHandleCount(), before);
}
