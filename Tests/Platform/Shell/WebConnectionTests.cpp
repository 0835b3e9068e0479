/*
 * Runs real transfers against an HTTP server on the loopback address and checks what the
 * connection reports back. The fixture registers five callbacks; each gets a Recorder through its
 * user pointer and writes down the event under the recorder's mutex, since reports can arrive
 * while the test thread is running. Run takes a transfer through start, send, wait and destroy,
 * after which the recorder is read without the lock. The abort and credentials tests make these
 * calls themselves because they need to act or look in between. The file test uses a local file
 * and no server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/WebConnection.h"
#include "Tests/Common/LoopbackHttpServer.h"

namespace
{
// What one transfer reported, in order.
struct Recorder
{
    // Guards the fields below while a transfer runs. The callbacks take it, and so does the abort
    // test, which reads the recorder during the transfer.
    std::mutex mutex;
    std::vector<std::string> events; // "status 404 Not Found", "response 200 12", "data", "done", "sent"
    std::string headers;
    std::string body;
    // Tells a missing header block from an empty one, which the headers string alone cannot do.
    bool hadHeaderBlock = false;
    int32_t lastCode = 0;
    std::string lastText;

    // Merges neighbouring "data" events, because the number of pieces a body arrives in is not
    // fixed: data, data, done is kept as data, done. Other events are recorded even when repeated.
    // The caller must already hold the mutex; locking it here again would be an error, as
    // std::mutex is not recursive.
    void Add(const std::string& event)
    {
        if (events.empty() || events.back() != event || event != "data")
            events.push_back(event);
    }
};

// A negative code is a transfer error and is listed simply as "failure", so the event lists do not
// depend on the error text; code and text are kept beside it. Other codes are HTTP statuses and
// appear with their reason.
void OnStatus(void* udata, int32_t code, const char* text)
{
    Recorder& r = *static_cast<Recorder*>(udata);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.lastCode = code;
    r.lastText = text != nullptr ? text : "";
    r.Add(code < 0 ? "failure" : "status " + std::to_string(code) + " " + r.lastText);
}
void OnResponse(void* udata, int32_t status, uint32_t expected, const char* headers)
{
    Recorder& r = *static_cast<Recorder*>(udata);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hadHeaderBlock = headers != nullptr;
    r.headers = headers != nullptr ? headers : "";
    r.Add("response " + std::to_string(status) + " " + std::to_string(expected));
}
void OnData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t)
{
    Recorder& r = *static_cast<Recorder*>(udata);
    std::lock_guard<std::mutex> lock(r.mutex);
    // The bytes come with a length and may contain zeros, so they are appended by count. The body
    // grows with each call, even when Add merges the event.
    r.body.append(reinterpret_cast<const char*>(bytes), length);
    r.Add("data");
}
void OnDone(void* udata)
{
    Recorder& r = *static_cast<Recorder*>(udata);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.Add("done");
}
void OnSent(void* udata, uint32_t, uint32_t)
{
    Recorder& r = *static_cast<Recorder*>(udata);
    std::lock_guard<std::mutex> lock(r.mutex);
    // Upload progress can be reported many times and between other events, so the whole list is
    // searched and the first report alone is kept. Add would merge only neighbouring "data"
    // events.
    if (std::find(r.events.begin(), r.events.end(), "sent") == r.events.end())
        r.events.push_back("sent");
}

class WebConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellWWWReportFunctions functions;
        functions.status = &OnStatus;
        functions.response = &OnResponse;
        functions.data = &OnData;
        functions.done = &OnDone;
        functions.sent = &OnSent;
        // The functions are set for the whole process, not for one connection; the user pointer is
        // what leads each report to its own recorder.
        ShellSetWWWReportFunctions(functions);
    }
    // One test lowers the timeout to a second. Without this reset the low value would carry over
    // to the tests that run after it.
    void TearDown() override { ShellSetWWWStallTimeout(60); }

    // Runs one transfer to its end.
    static void Run(Recorder& recorder, const std::string& url, const char* method = "GET", const std::string& body = std::string(),
                    const ShellWWWHeaders* headers = nullptr, bool blocking = false)
    {
        ShellWWWConnection* connection = ShellStartWWWConnection(&recorder, method, headers, url.c_str());
        // An empty body is passed as null with length 0, which sends the request without a body
        // and, for GET, without a Content-Length header.
        ShellSendWWWConnection(connection, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()), blocking);
        ShellWaitWWWConnection(connection);
        EXPECT_TRUE(ShellWWWConnectionIsDone(connection));
        ShellDestroyWWWConnection(connection);
    }
};

LoopbackHttpServer::Response Text(int status, const std::string& reason, const std::string& body)
{
    LoopbackHttpServer::Response response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    response.headers.emplace_back("Content-Type", "text/plain");
    return response;
}
} // namespace

TEST_F(WebConnection, ResponsesReachTheEngineInOrderWithTheirHeaders)
{
    // Declared before the server because the handler captures it by reference: the server is then
    // destroyed first and cannot use a dead string.
    const std::string big(100000, 'z');
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
        if (request.target == "/chunked")
        {
            LoopbackHttpServer::Response response = Text(200, "OK", big);
            response.chunked = true;
            // 100000 bytes in pieces of 7000 make 15 pieces, the last of 2000, yet the events list
            // a single "data".
            response.pieceSize = 7000;
            return response;
        }
        if (request.target == "/missing")
            return Text(404, "Not Found", "no such thing");
        if (request.target == "/broken")
            return Text(500, "Internal Server Error", "oops");
        return Text(200, "OK", "hello world!");
    });
    struct Case
    {
        const char* target;
        std::vector<std::string> events;
        std::string body;
    };
    // The second number of "response" is the announced body length: 12 for "hello world!", and 0
    // for the chunked answer, which announces none. Statuses 404 and 500 add a status event before
    // the response, but the body and "done" still follow as in a success.
    const Case cases[] = {
        {"/plain", {"response 200 12", "data", "done"}, "hello world!"},
        {"/chunked", {"response 200 0", "data", "done"}, big},
        {"/missing", {"status 404 Not Found", "response 404 13", "data", "done"}, "no such thing"},
        {"/broken", {"status 500 Internal Server Error", "response 500 4", "data", "done"}, "oops"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        Recorder recorder;
        Run(recorder, server.Url(c.target));
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(recorder.body, c.body);
        // The block starts with the status line behind a "Status: " label; the headers follow,
        // each ended by a line feed.
        EXPECT_EQ(recorder.headers.find("Status: HTTP/1.1 "), 0u) << recorder.headers;
        EXPECT_NE(recorder.headers.find("Content-Type: text/plain\n"), std::string::npos);
    }
}

TEST_F(WebConnection, RequestsCarryMethodQueryHeadersAndBody)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return Text(200, "OK", "ok"); });
    const ShellWWWHeaders headers = {{"X-Custom", "yes"}, {"Accept", "text/plain"}};
    Recorder get;
    Run(get, server.Url("/query?a=1&b=two"), "GET", std::string(), &headers);
    Recorder post;
    const std::string body(70000, 'b');
    Run(post, server.Url("/upload"), "POST", body);
    EXPECT_NE(std::find(post.events.begin(), post.events.end(), "sent"), post.events.end());

    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    // Stops the test here if a request is missing, since the lines below index both.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/query?a=1&b=two");
    ASSERT_NE(requests[0].Header("X-Custom"), nullptr);
    EXPECT_EQ(*requests[0].Header("X-Custom"), "yes");
    EXPECT_EQ(requests[0].Header("Content-Length"), nullptr) << "no body, no length";
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, body);
    EXPECT_EQ(*requests[1].Header("Content-Length"), "70000");
}

TEST_F(WebConnection, RedirectsAreFollowedOrEndTheTransferInManualMode)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        if (request.target == "/old")
        {
            LoopbackHttpServer::Response response = Text(302, "Found", "moved");
            // A relative address on purpose: the manual case below checks that it is reported as a
            // full URL.
            response.headers.emplace_back("Location", "/new");
            return response;
        }
        return Text(200, "OK", "final");
    });
    Recorder followed;
    Run(followed, server.Url("/old"));
    // The length 5 belongs to "final". The 302 leaves no event at all when it is followed.
    EXPECT_EQ(followed.events, (std::vector<std::string>{"response 200 5", "data", "done"})) << "only the final response";
    EXPECT_EQ(followed.body, "final");

    Recorder manual;
    Run(manual, server.Url("/old"), "GET", std::string(), nullptr, true);
    // The server did send the body "moved" with the 302, but the length is reported as 0 and no
    // data follows.
    EXPECT_EQ(manual.events, (std::vector<std::string>{"response 302 0"})) << "no body and no done report";
    EXPECT_NE(manual.headers.find("Location: " + server.Url("/new")), std::string::npos) << manual.headers;
}

TEST_F(WebConnection, FailuresMidBodyAndStallsReportTheErrorThenDone)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        // Both cases announce 50000 bytes and deliver fewer: "/cut" closes the connection after
        // 20000, "/stall" sends 25000 and then pauses for ten seconds.
        LoopbackHttpServer::Response response = Text(200, "OK", std::string(50000, 'p'));
        if (request.target == "/cut")
        {
            response.pieceSize = 10000;
            response.closeAfter = 20000;
        }
        else
        {
            response.pieceSize = 25000;
            response.pieceDelayMs = 10000; // stalls after the first piece
        }
        return response;
    });
    // Must stay well below the ten-second pause, or the stalled transfer would go on instead of
    // failing.
    ShellSetWWWStallTimeout(1);
    for (const char* target : {"/cut", "/stall"})
    {
        SCOPED_TRACE(target);
        Recorder recorder;
        Run(recorder, server.Url(target));
        // Stops the test before the size() - 2 below could wrap around on a short list.
        ASSERT_GE(recorder.events.size(), 3u);
        EXPECT_EQ(recorder.events[recorder.events.size() - 2], "failure");
        EXPECT_EQ(recorder.events.back(), "done");
        // The code of the last status report, which is the failure, since the server's 200 causes
        // no status event.
        EXPECT_LT(recorder.lastCode, 0);
        EXPECT_FALSE(recorder.lastText.empty());
        EXPECT_LT(recorder.body.size(), 50000u);
        EXPECT_GT(recorder.body.size(), 0u) << "what arrived was delivered";
    }
}

TEST_F(WebConnection, AbortEndsTheTransferAtOnceAndStopsTheReports)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = Text(200, "OK", std::string(200000, 'a'));
        // 200 pieces with 5 ms between them take about a second, which leaves time to abort in the
        // middle of the body.
        response.pieceSize = 1000;
        response.pieceDelayMs = 5;
        return response;
    });
    Recorder recorder;
    ShellWWWConnection* connection = ShellStartWWWConnection(&recorder, "GET", nullptr, server.Url("/slow").c_str());
    ShellSendWWWConnection(connection, nullptr, 0, false);
    // Waits for the first bytes, for at least two seconds before giving up. The lock is released
    // before each sleep so that OnData can get in and append.
    for (int i = 0; i < 2000; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(recorder.mutex);
            if (!recorder.body.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_FALSE(recorder.body.empty()) << "the abort must come after the first body bytes";
    }
    // After this returns the connection counts as done and no further report may arrive, not even
    // "done".
    ShellAbortWWWConnection(connection);
    EXPECT_TRUE(ShellWWWConnectionIsDone(connection));
    ShellWaitWWWConnection(connection); // returns at once
    size_t received;
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        received = recorder.body.size();
    }
    // Time for about 20 more pieces at the server's pace; a transfer that was still running would
    // make the body grow.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.body.size(), received);
        EXPECT_LT(received, 200000u) << "the transfer ended before the whole body";
        EXPECT_EQ(std::find(recorder.events.begin(), recorder.events.end(), "done"), recorder.events.end());
    }
    ShellAbortWWWConnection(connection); // after the end: nothing changes
    ShellDestroyWWWConnection(connection);
}

TEST_F(WebConnection, CredentialsInTheURLAnswerTheFirstChallengeOnly)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        // Asks for credentials whenever a request comes without them, so the list of requests
        // shows when they were sent.
        if (request.Header("Authorization") == nullptr)
        {
            LoopbackHttpServer::Response response = Text(401, "Unauthorized", "who?");
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            return response;
        }
        return Text(200, "OK", "welcome");
    });
    const std::string base = "127.0.0.1:" + std::to_string(server.Port());
    Recorder withPassword;
    ShellWWWConnection* connection = ShellStartWWWConnection(&withPassword, "GET", nullptr, ("http://user:secret@" + base + "/p?x=1#top").c_str());
    EXPECT_EQ(ShellWWWConnectionURL(connection), "http://" + base + "/p?x=1#top") << "credentials out, query kept";
    EXPECT_EQ(ShellWWWConnectionUser(connection), "user");
    // With the last argument true the call returns after the transfer has ended, so the connection
    // can be destroyed without a wait.
    ShellSendWWWConnection(connection, nullptr, 0, true);
    ShellDestroyWWWConnection(connection);
    EXPECT_EQ(withPassword.body, "welcome");
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    // The first request draws the 401 and the second repeats it with the credentials.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Authorization"), nullptr) << "nothing is sent before the challenge";
    EXPECT_NE(requests[1].Header("Authorization"), nullptr);

    Recorder noPassword;
    Run(noPassword, "http://user@" + base + "/p");
    // A user name without a password does not answer the challenge, so the 401 and its body are
    // the final result.
    EXPECT_EQ(noPassword.events.front(), "status 401 Unauthorized");
    EXPECT_EQ(noPassword.body, "who?");
}

TEST_F(WebConnection, FileURLsAnswerWithoutAnHTTPResponse)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/tavix-web-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    // The descriptor is not needed: mkstemp has created the file, and it is opened again by name
    // to write the content.
    close(descriptor);
    std::ofstream(pattern) << "local bytes";
    Recorder recorder;
    Run(recorder, std::string("file://") + pattern);
    // The status is 200 although no HTTP took place. The length is 0 although 11 bytes arrive, so
    // an announced 0 does not mean an empty body.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response 200 0", "data", "done"}));
    EXPECT_FALSE(recorder.hadHeaderBlock);
    EXPECT_EQ(recorder.body, "local bytes");
    std::remove(pattern);
}
