/*
 * Checks WWW requests against the loopback server: the headers they send, the choice between GET
 * and POST, their errors, the remaining-time estimate and CallWhenDone. Transfers run in real time
 * and are polled up to kTransferBound, while the estimate and the delayed calls read a clock that
 * the test sets. WWW objects are reference counted: Create gives the test one reference, and a
 * pending CallWhenDone holds another until it has fired or been discarded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Runtime/Services/WebRequest/WebRequestLoopback.h"

using namespace WebRequestTests;

namespace
{
class WWWRequest : public testing::Test
{
protected:
    void SetUp() override { m_Server = StartServer(); }
    void TearDown() override { m_Server.reset(); }

    // Sends no body, no extra headers and an all-default hash. The caller releases the result.
    WWW* Get(const std::string& target, bool useCache = false)
    {
        return WWW::Create(m_Server->Url(target).c_str(), nullptr, 0, HttpHeaderMap(), useCache, Hash128{}, 0);
    }

    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace

TEST(WWWHeaders, TheVersionHeaderGoesOnlyToURLsStartingWithLowerCaseHttp)
{
    const struct
    {
        const char* url;
        bool versioned;
    } cases[] = {
        {"http://example.invalid/a", true}, {"https://example.invalid/a", true}, {"http", true},
        {"HTTP://example.invalid/a", false}, {"ftp://example.invalid/a", false}, {"htt", false},
        {"", false}, {"file:///tmp/http", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        HttpHeaderMap caller;
        caller.MergeHeader("x-tavix-version", "mine", false);
        caller.MergeHeader("Accept", "*/*", false);
        const HttpHeaderMap sent = WWW::HeadersForRequest(c.url, caller);
        // Still two entries: the version replaces the caller's lower-case key instead of being
        // added beside it, because header names compare without regard to case.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent.find("X-Tavix-Version")->second, c.versioned ? core::string(kTavixVersionString) : core::string("mine"));
        EXPECT_EQ(sent.find("Accept")->second, core::string("*/*"));
    }
    // A null URL is accepted and gets no version header.
    EXPECT_EQ(WWW::HeadersForRequest(nullptr, HttpHeaderMap()).size(), 0u);
}

TEST_F(WWWRequest, AnHttpRequestSendsTheEngineVersionOverTheCallersValue)
{
    HttpHeaderMap headers;
    headers.MergeHeader("X-Tavix-Version", "mine", false);
    WWW* request = WWW::Create(m_Server->Url("/").c_str(), nullptr, 0, headers, false, Hash128{}, 0);
    ASSERT_TRUE(WaitForDownload(request));
    const auto sent = m_Server->Requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_NE(sent[0].Header("X-Tavix-Version"), nullptr);
    EXPECT_EQ(*sent[0].Header("X-Tavix-Version"), kTavixVersionString);
    request->Release();
}

TEST_F(WWWRequest, ABodyOfAtLeastOneBytePostsAndANegativeLengthSendsNone)
{
    // The body pointer is valid in every case, so the length alone decides between POST and GET.
    const uint8_t body[] = {'h', 'i'};
    const struct
    {
        int32_t length;
        const char* answer;
    } cases[] = {{2, "POST:hi"}, {0, "GET:"}, {-5, "GET:"}, {-2147483647 - 1, "GET:"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        WWW* request = WWW::Create(m_Server->Url("/echo").c_str(), body, c.length, HttpHeaderMap(), false, Hash128{}, 0);
        ASSERT_TRUE(WaitForDownload(request));
        // Built from pointer and size, so the check does not depend on a terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize()), c.answer);
        // Holds for the requests without a body too: nothing to upload counts as fully uploaded.
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);
        request->Release();
    }
}

TEST_F(WWWRequest, ErrorsResponseHeadersAndTheCachedFlagWithoutABundle)
{
    for (const bool useCache : {false, true})
    {
        WWW* plain = Get("/", useCache);
        EXPECT_EQ(plain->IsCached(), useCache) << "without a bundle stream the constructor's flag";
        ASSERT_TRUE(WaitForDownload(plain));
        EXPECT_EQ(plain->GetError(), nullptr);
        // The qualified call skips virtual dispatch and reaches the base's own version, while the
        // plain call goes to the derived request.
        EXPECT_EQ(plain->WWW::GetError(), nullptr);
        EXPECT_EQ(plain->WWW::GetResponseHeaders(), core::string()) << "the base's text";
        // The default answer "finished" is 8 bytes long.
        EXPECT_NE(plain->GetResponseHeaders().find("Content-Length: 8\r\n"), core::string::npos);
        EXPECT_EQ(plain->IsCached(), useCache);
        EXPECT_EQ(plain->GetETA(), 0.0) << "complete";
        plain->Release();
    }

    WWW* missing = Get("/missing");
    ASSERT_TRUE(WaitForDownload(missing));
    ASSERT_NE(missing->GetError(), nullptr);
    // The error is the reason phrase of the 404, not the body "nothing here".
    EXPECT_STREQ(missing->GetError(), "Not Found");
    missing->Release();
}

TEST_F(WWWRequest, ABodyCutOffFailsTheRequestWithTheTransportsText)
{
    WWW* request = Get("/cut");
    ASSERT_TRUE(WaitForDownload(request));
    EXPECT_NE(request->GetError(), nullptr);
    // The bytes that arrived before the cut stay readable, and there are fewer than the full
    // 49152.
    EXPECT_LT(request->GetSize(), BigBody().size());
    request->Release();
}

TEST(WWWEstimate, RemainingTimeFollowsTheRateWithATenthOfASecondFloor)
{
    // Static so that the lambda below can read it without a capture.
    static double s_Now = 0.0;
    const TimeSinceStartupSource previous = SetTimeSinceStartupSource([] { return s_Now; });
    const struct
    {
        double now;
        int32_t received;
        int32_t expected;
        double seconds;
    } cases[] = {
        {12.0, 100, 300, 4.0},    // 100 bytes in 2 s: 200 left take 4 s
        {10.05, 100, 300, 0.2},   // elapsed below the floor counts as 0.1 s
        {12.0, 400, 300, 0.0},    // more than expected: nothing left
        {12.0, 100, 0, 0.0},      // no length known
    };
    for (const auto& c : cases)
    {
        s_Now = c.now;
        // The start time is 10.0, so a clock of 12.0 means 2 s elapsed, and 10.05 means 0.05 s,
        // which is raised to 0.1 s: 100 bytes in 0.1 s leave 0.2 s for the other 200.
        EXPECT_DOUBLE_EQ(EstimateRemainingTime(c.received, c.expected, 10.0), c.seconds) << c.now << " " << c.received;
    }
    s_Now = 12.0;
    // With no bytes there is no rate to divide by, so the answer is infinity rather than 0, which
    // would mean complete.
    EXPECT_TRUE(std::isinf(EstimateRemainingTime(0, 300, 10.0))) << "nothing received yet";
    // Reached even when a check above fails, since they are all EXPECTs, so later tests get the
    // earlier time source back.
    SetTimeSinceStartupSource(previous);
}

namespace
{
// Passed as userData to both callbacks and kept on the test's stack, so the call must be gone
// before the test returns. The request pointer holds no reference of its own.
struct DoneRecord
{
    int calls = 0;
    int cleanups = 0;
    bool doneWhenCalled = false;
    WWW* request = nullptr;
    Object* object = nullptr;
};

void OnDone(Object* object, void* userData)
{
    DoneRecord* record = static_cast<DoneRecord*>(userData);
    ++record->calls;
    // Asked here because the call's reference keeps the request alive during the callback;
    // afterwards it may be freed. A record without a request counts as done.
    record->doneWhenCalled = record->request == nullptr || record->request->IsDone();
    record->object = object;
}

void OnDoneCleanup(void* userData)
{
    ++static_cast<DoneRecord*>(userData)->cleanups;
}

class WWWCallWhenDone : public WWWRequest
{
protected:
    void SetUp() override
    {
        WWWRequest::SetUp();
        m_Clock.Install(1.0 / 30.0);
        m_Target = NewObject<GameObject>();
    }
    void TearDown() override
    {
        // Null when the test has destroyed the object itself.
        if (m_Target != nullptr)
            DestroyAndFreeObject(m_Target);
        // Leftover calls are dropped while the clock is still installed, and the server goes last
        // because a request may still be talking to it.
        m_Clock.calls->ClearAll();
        m_Clock.Remove();
        WWWRequest::TearDown();
    }
    // One frame: the clock moves on and the frame pass runs.
    void Frame()
    {
        m_Clock.Advance(1.0 / 30.0);
        m_Clock.calls->Update(FramePass);
    }

    ManualFrameClock m_Clock;
    GameObject* m_Target = nullptr;
};
} // namespace

TEST_F(WWWCallWhenDone, FiresOnceFromTheNextFrameAfterTheRequestIsDoneAndThenLetsGo)
{
    DoneRecord record;
    record.request = Get("/big");
    WWW::CallWhenDone(record.request, &OnDone, m_Target, &record, &OnDoneCleanup);
    record.request->Release(); // the call holds its own reference
    // Updates without moving the clock, so this is still the frame in which the call was made.
    m_Clock.calls->Update(FramePass);
    EXPECT_EQ(record.calls, 0) << "not in the frame it was asked in";
    const auto end = std::chrono::steady_clock::now() + kTransferBound;
    while (record.calls == 0 && std::chrono::steady_clock::now() < end)
    {
        Frame();
        // The frame clock is manual, but the download needs real time to progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(record.calls, 1);
    EXPECT_TRUE(record.doneWhenCalled);
    EXPECT_EQ(record.object, m_Target);
    EXPECT_EQ(record.cleanups, 1) << "cancelled right after its callback";
    EXPECT_EQ(m_Clock.calls->GetCallCount(), 0u);
    Frame();
    Frame();
    EXPECT_EQ(record.calls, 1);
}

TEST_F(WWWCallWhenDone, ACallDiscardedWithItsObjectRunsOnlyTheCleanup)
{
    DoneRecord record;
    record.request = Get("/stalled");
    WWW::CallWhenDone(record.request, &OnDone, m_Target, &record, &OnDoneCleanup);
    // The stalled body is far from complete, so these frames find the request unfinished and the
    // call must stay pending.
    Frame();
    Frame();
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(record.cleanups, 0);
    DestroyAndFreeObject(m_Target);
    m_Target = nullptr;
    Frame();
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_EQ(m_Clock.calls->GetCallCount(), 0u);
    // The transfer is still running at this point, so it is cancelled before the last reference
    // goes.
    record.request->Cancel();
    record.request->Release(); // the last reference: the call gave its own back
}

TEST_F(WWWCallWhenDone, WithoutARequestTheCallbackRunsAtTheNextFrame)
{
    DoneRecord record;
    // No request counts as one already done, but the rule that nothing fires in the asking frame
    // still holds.
    WWW::CallWhenDone(nullptr, &OnDone, m_Target, &record, &OnDoneCleanup);
    m_Clock.calls->Update(FramePass);
    EXPECT_EQ(record.calls, 0);
    Frame();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.object, m_Target);
    EXPECT_EQ(record.cleanups, 1);
}
