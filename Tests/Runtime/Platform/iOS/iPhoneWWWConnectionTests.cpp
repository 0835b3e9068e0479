/*
 * Runs downloads against a loopback server and counts the shell's reports per connection record,
 * to check when a transfer ends and that a released request hears nothing more. The fixture lets a
 * first request install the engine's report functions, then replaces them with counting ones that
 * forward each report to the engine. Tests learn a request's record from the latest report and
 * compare the counts before and after a cancel or a release. The counts are global and are reset
 * before each fixture test, while one test without the fixture works on a bare connection record.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Runtime/Platform/iOS/iPhoneWWW.h"
#include "Tests/Common/LoopbackHttpServer.h"

namespace
{
// What the shell reported, per connection record, counted before the engine's own report runs.
struct ReportLog
{
    // Guards the fields below. Each method takes it, so a report may arrive on another thread
    // while a test reads the counts.
    std::mutex mutex;
    std::map<void*, int> calls;
    std::map<void*, int> dones;
    // How a test learns which record belongs to its request. The address serves only as a map key
    // here and is not followed, so it may outlive the record.
    void* lastRecord = nullptr;

    void Count(void* udata, bool done)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls[udata];
        if (done)
            ++dones[udata];
        lastRecord = udata;
    }
    int Calls(void* record)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Indexing adds a zero entry for a record that has not reported yet, so an unknown record
        // answers 0.
        return calls[record];
    }
    int Dones(void* record)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return dones[record];
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
        dones.clear();
        lastRecord = nullptr;
    }
    void* Last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastRecord;
    }
};
// Global because the report functions are plain function pointers, whose only context is the
// connection record.
ReportLog g_Reports;

void CountedStatus(void* udata, int32_t code, const char* text)
{
    g_Reports.Count(udata, false);
    PlayerReportWWWStatus(udata, code, text);
}
void CountedResponse(void* udata, int32_t status, uint32_t expected, const char* headers)
{
    g_Reports.Count(udata, false);
    PlayerReportWWWResponse(udata, status, expected, headers);
}
void CountedData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expected)
{
    g_Reports.Count(udata, false);
    PlayerReportWWWData(udata, bytes, length, expected);
}
void CountedDone(void* udata)
{
    // The count comes before the forwarding: once the engine has handled the end, a waiting test
    // may go on and read Dones at once, and would otherwise find 0.
    g_Reports.Count(udata, true);
    PlayerReportWWWDone(udata);
}
void CountedSent(void* udata, uint32_t sent, uint32_t toSend)
{
    g_Reports.Count(udata, false);
    PlayerReportWWWSent(udata, sent, toSend);
}

// Sent in pieces of 1000 bytes with 3 ms between them, this makes 60 pieces and about 180 ms, long
// enough to act in the middle of the body.
constexpr size_t kSlowBodySize = 60000;

class iPhoneWWWConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Server = std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Response response;
            response.body = "finished";
            if (request.target == "/slow")
            {
                response.body.assign(kSlowBodySize, 's');
                response.pieceSize = 1000;
                response.pieceDelayMs = 3;
            }
            return response;
        });
        // The first request installs the engine's reports; ours count and then forward to them.
        WWW* first = Start("/");
        // The first request is finished and released before the counts are reset, so its reports
        // cannot be taken for those of the request under test.
        WaitUntilDownloaded(first);
        first->Release();
        ShellWWWReportFunctions counted;
        counted.status = &CountedStatus;
        counted.response = &CountedResponse;
        counted.data = &CountedData;
        counted.done = &CountedDone;
        counted.sent = &CountedSent;
        ShellSetWWWReportFunctions(counted);
        g_Reports.Reset(); // a freed record's address may come back
    }

    WWW* Start(const char* target)
    {
        return WWW::Create(m_Server->Url(target).c_str(), nullptr, 0, HttpHeaderMap(), false, Hash128{}, 0);
    }
    // Polls once a millisecond, up to 10000 times, so a stuck download fails after ten seconds or
    // more. The fatal assertion leaves only this helper; the calling test goes on.
    static void WaitUntilDownloaded(WWW* request)
    {
        for (int i = 0; i < 10000 && !request->IsDownloadDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->IsDownloadDone());
    }
    // Releases on another thread; false when the release is still blocked after a generous bound.
    static bool ReleaseReturns(WWW* request)
    {
        // The launch policy is given because a deferred task would not start until someone waited
        // for it without a time limit, and wait_for would then never answer ready.
        std::future<void> released = std::async(std::launch::async, [request] { request->Release(); });
        if (released.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return true;
        ADD_FAILURE() << "releasing the request blocked";
        released.wait(); // never leave the thread behind
        return false;
    }

    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace

TEST(iPhoneWWWConnection, RecordWithoutAHandle)
{
    iPhoneWWWConnection record;
    // These three members get values that differ from the cleared state, so the checks below can
    // tell that ClearConnection reset them.
    record.error = "left over";
    record.aborted.store(true);
    record.completionPending.store(true);
    iPhoneWWW::ClearConnection(record);
    EXPECT_TRUE(record.error.empty());
    EXPECT_EQ(record.handle, nullptr);
    EXPECT_FALSE(record.aborted.load());
    EXPECT_FALSE(record.completionPending.load());
    EXPECT_EQ(record.statusHelper, nullptr);

    // Abort does nothing, the waits return at once (the shell takes the null handle), destroy only
    // frees the text.
    iPhoneWWW::AbortConnection(record);
    EXPECT_FALSE(record.aborted.load());
    iPhoneWWW::WaitForConnection(record);
    iPhoneWWW::WaitThenAbort(record);
    EXPECT_FALSE(record.aborted.load());
    // A long text, so that the capacity check tells a string that gave its storage back from one
    // that was merely emptied.
    record.error = std::string(200, 'e').c_str();
    iPhoneWWW::DestroyConnection(record);
    EXPECT_TRUE(record.error.empty());
    EXPECT_EQ(record.error.capacity(), core::string().capacity()) << "the text's storage is given back";
    EXPECT_EQ(record.handle, nullptr);
}

TEST_F(iPhoneWWWConnectionTest, DestroyingAFinishedRequestDoesNotBlock)
{
    WWW* request = Start("/");
    WaitUntilDownloaded(request);
    // Only one request has run since the counts were reset, so the latest report is its own.
    void* record = g_Reports.Last();
    EXPECT_EQ(g_Reports.Dones(record), 1);
    request->BlockUntilDone(); // the transfer has ended: returns at once
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize()), "finished");
    const int before = g_Reports.Calls(record);
    EXPECT_TRUE(ReleaseReturns(request));
    EXPECT_EQ(g_Reports.Calls(record), before) << "the abort after the end reported nothing";
}

TEST_F(iPhoneWWWConnectionTest, AbortingTwiceIsHarmlessAndEndsTheRequest)
{
    WWW* request = Start("/slow");
    // Waits for the first bytes and no longer, so that the cancel falls in the middle of the body.
    for (int i = 0; i < 10000 && request->GetSize() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(request->GetSize(), 0u);
    void* record = g_Reports.Last();
    request->Cancel();
    EXPECT_TRUE(request->IsDone());
    // Compared only after the release at the end, so it covers the second cancel, the wait and the
    // release together.
    const int afterFirst = g_Reports.Calls(record);
    const uint64_t received = request->GetSize();
    request->Cancel();
    EXPECT_TRUE(request->IsDone()) << "still aborted";
    EXPECT_TRUE(request->IsDownloadDone());
    request->BlockUntilDone(); // the abort ended the transfer
    EXPECT_LT(received, kSlowBodySize);
    EXPECT_EQ(g_Reports.Dones(record), 0) << "an aborted transfer does not report its end";
    EXPECT_TRUE(ReleaseReturns(request));
    EXPECT_EQ(g_Reports.Calls(record), afterFirst) << "no report after the first abort";
}

TEST_F(iPhoneWWWConnectionTest, DestroyingMidTransferWaitsForTheEndAndIsNeverCalledBack)
{
    WWW* request = Start("/slow");
    for (int i = 0; i < 10000 && request->GetSize() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(request->GetSize(), 0u);
    // If the body had already arrived, the release would have nothing to wait for and the test
    // would prove nothing.
    ASSERT_FALSE(request->IsDownloadDone()) << "the body takes well over a frame to arrive";
    void* record = g_Reports.Last();
    ASSERT_TRUE(ReleaseReturns(request));
    // The destructor waited for the whole body before it aborted and let go.
    EXPECT_EQ(g_Reports.Dones(record), 1);
    // Taken once the release has returned; a late report during the 50 ms that follow would raise
    // the count under the same key.
    const int atRelease = g_Reports.Calls(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_Reports.Calls(record), atRelease) << "nothing reaches the freed record";
}

TEST_F(iPhoneWWWConnectionTest, TheBaseStartsWithPriorityTwoAndNoOwnerOrErrorAndKeepsWhatIsSet)
{
    WWW* request = Start("/");
    EXPECT_EQ(request->GetPriority(), 2);
    EXPECT_EQ(request->GetOwner(), nullptr);
    // The qualified call skips the platform override and reads the text kept in the base. The
    // plain call at the end of the test goes to the override.
    EXPECT_EQ(request->WWW::GetError(), nullptr);
    int owner = 0;
    request->SetOwner(&owner);
    request->SetPriority(4);
    request->SetError("Cannot resolve destination host");
    EXPECT_EQ(request->GetOwner(), &owner);
    EXPECT_EQ(request->GetPriority(), 4);
    EXPECT_STREQ(request->WWW::GetError(), "Cannot resolve destination host");
    // An empty text counts as no error: the base then answers null, not an empty string.
    request->SetError("");
    EXPECT_EQ(request->WWW::GetError(), nullptr);
    WaitUntilDownloaded(request);
    EXPECT_EQ(request->GetError(), nullptr) << "the platform request answers its transport's text";
    request->Release();
}
