/*
 * Checks the HTTP client at three levels: the parsing of header and error text without a network,
 * whole exchanges with a loopback server, and downloads into a file. In an exchange the client
 * reports to a RestDownloader, and PollUntilDone() drives client.Poll() until that downloader is
 * done. Answer() supplies the server's replies, and its /config body tells whether the request
 * carried an entity tag. The status and the failed flag are read after the polling ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/Services/CloudWebService/RestClient.h"
#include "Runtime/Services/CloudWebService/RestDownloader.h"
#include "Tests/Common/LoopbackHttpServer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;

// The status defaults to 200 and is replaced by status lines that come before any header, or by
// the transport's "Status:" header. An error text overrides it: leading digits give the status, so
// "404 Not Found" beats a 200, while "timeout 30" gives 0 because its digits do not lead. The
// exception is a "Status:" header of 400 or more, which survives an error text without digits; a
// 200 there becomes 0.
TEST(RestResponseParsing, HeaderBlocksAndErrorTextsGiveTheirStatus)
{
    const struct
    {
        const char* what;
        const char* headers;
        const char* error;
        int32_t status;
    } cases[] = {
        {"no status line, no error", "Content-Type: text/plain\n", nullptr, 200},
        {"nothing at all", "", nullptr, 200},
        {"a status line", "HTTP/1.1 204 No Content\r\nA: b\r\n", nullptr, 204},
        {"a later status line replaces", "HTTP/1.1 100 Continue\nHTTP/1.1 201 Created\n", nullptr, 201},
        {"a status line after a header is a header line", "A: b\nHTTP/1.1 500 Oops\n", nullptr, 200},
        {"a status line with one piece", "HTTP/1.1\n", nullptr, 200},
        {"a redirect fails", "HTTP/1.1 302 Found\n", nullptr, 302},
        {"error digits win", "HTTP/1.1 200 OK\n", "404 Not Found", 404},
        {"an error without digits is 0", "", "Couldn't connect to server", 0},
        {"a non-number status text is 0", "HTTP/1.1 200 OK\n", "timeout 30", 0},
        {"the transport's status line with its reason text", "Status: HTTP/1.1 404 Not Found\r\n", "Not Found", 404},
        {"the transport's status line, success", "Content-Length: 2\r\nStatus: HTTP/1.1 201 Created\r\n", nullptr, 201},
        {"a transport status below 400 with an error is 0", "Status: HTTP/1.1 200 OK\r\n", "Failure when receiving data", 0},
        {"a huge number clamps", "", "99999999999999 x", 2147483647},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new map per case keeps the headers of earlier cases out.
        WWWRestHeaderMap headers;
        EXPECT_EQ(WWWRestClient::ParseResponseText(c.headers, c.error, headers), c.status);
    }
}

TEST(RestResponseParsing, NamesAreUpperCasedAndValuesKeptToTheLineEndWithoutItsReturn)
{
    WWWRestHeaderMap headers;
    // The text mixes a value with its own colon, a repeated name and lines that are dropped:
    // "A:tight" lacks the space after the colon, the other two lack the colon. The repeated names
    // differ only in case, so "again" replaces "a: b" and two entries remain.
    WWWRestClient::ParseResponseText("ETag: \"abc\"\r\nx-Mixed: a: b\nno colon here\nA:tight\nx\nx-mixed: again\n", nullptr, headers);
    EXPECT_EQ(headers.size(), 2u);
    EXPECT_EQ(std::string(headers["ETAG"].c_str()), "\"abc\"");
    EXPECT_EQ(std::string(headers["X-MIXED"].c_str()), "again");
}

namespace
{
class CountingListener : public IRestDownloaderListener
{
public:
    // Counting, rather than setting a flag, shows a completion that is reported twice.
    void OnRestDownloadDone(RestDownloader*) override { ++calls; }
    int calls = 0;
};

LoopbackHttpServer::Response Answer(const LoopbackHttpServer::Request& request)
{
    LoopbackHttpServer::Response response;
    if (request.target == "/config")
    {
        response.headers.push_back({"ETag", "\"v2\""});
        // The body depends on whether the request named a tag, while the tag sent back is the same
        // each time.
        response.body = request.Header("If-None-Match") != nullptr ? "changed-since" : "first";
    }
    else if (request.target == "/gone")
    {
        // The error reply has a body too, so a download test can show that it does not reach the
        // file.
        response.status = 410;
        response.reason = "Gone";
        response.body = "nothing";
    }
    else
        response.body = request.method + ":" + request.body;
    return response;
}

bool PollUntilDone(IRestClient& client, RestDownloader& downloader)
{
    return RunFramesUntil([&] { client.Poll(); }, [&] { return downloader.IsDone(); });
}
} // namespace

TEST(RestClientExchange, PostsTheBodyAndFindsResponseHeadersByEitherName)
{
    LoopbackHttpServer server(&Answer);
    RestDownloader downloader; // outlives the client that reports to it
    WWWRestClient client;
    CountingListener listener;
    downloader.SetListener(&listener);
    client.SetDownloader(&downloader);
    client.SetUrl(server.Url("/config").c_str());
    const std::string body = "{\"a\":1}";
    client.SetBody(body.data(), body.size());
    client.SetRequestHeader("If-None-Match", "\"v1\"");
    ASSERT_TRUE(client.SendPost());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(client.GetStatusCode(), 200);
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    // The transport ends its lines with CR LF: the value ends before the CR.
    EXPECT_EQ(std::string(client.GetResponseHeader("ETag")->c_str()), "\"v2\"");
    // Request names are matched in the case they were set with, unlike response names, which are
    // stored in upper case and still found as "ETag".
    EXPECT_NE(client.GetRequestHeader("If-None-Match"), nullptr);
    EXPECT_EQ(client.GetRequestHeader("if-none-match"), nullptr);
    const auto requests = server.Requests();
    // A fatal check, because the lines below index the first entry; it also shows that the POST
    // went out once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
}

TEST(RestClientExchange, ARefusedConnectionFailsWithStatusZero)
{
    std::string url;
    {
        // The server lives just long enough to yield a URL; once this block ends, nothing should
        // be listening on its port.
        LoopbackHttpServer gone(&Answer);
        url = gone.Url("/");
    }
    RestDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(url.c_str());
    // Sending succeeds even though nobody answers. The refusal arrives later, through polling, and
    // ends as failed with the 0 that an error without leading digits gives.
    ASSERT_TRUE(client.SendGet());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_EQ(client.GetStatusCode(), 0);
}

TEST(RestFileDownloads, TheFileIsReplacedOnlyOnSuccess)
{
    LoopbackHttpServer server(&Answer);
    TemporaryFolder folder;
    // Neither deep nor er exists yet, so the download also depends on these folders being created.
    const std::string path = folder.Path() + "/deep/er/config.json";
    WebFileDownloader downloader;
    ASSERT_TRUE(downloader.SetFilePath(path.c_str()));
    EXPECT_EQ(std::string(downloader.GetName().c_str()), path);

    ASSERT_TRUE(downloader.Fetch(server.Url("/config").c_str()));
    ASSERT_TRUE(PollUntilDone(downloader.GetRestClient(), downloader));
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_TRUE(downloader.IsChanged());
    EXPECT_EQ(ReadWhole(path), "first");
    EXPECT_EQ(std::string(downloader.GetEntityTag().c_str()), "\"v2\"");

    // The next fetch names the tag it has.
    ASSERT_TRUE(downloader.SetFilePath(path.c_str()));
    ASSERT_TRUE(downloader.Fetch(server.Url("/config").c_str()));
    ASSERT_TRUE(PollUntilDone(downloader.GetRestClient(), downloader));
    EXPECT_EQ(ReadWhole(path), "changed-since");
    // Index 1 is the second request. Setting the file path again before the fetch did not lose the
    // tag from the first reply.
    EXPECT_EQ(*server.Requests()[1].Header("If-None-Match"), "\"v2\"");

    ASSERT_TRUE(downloader.SetFilePath(path.c_str()));
    ASSERT_TRUE(downloader.Fetch(server.Url("/gone").c_str()));
    ASSERT_TRUE(PollUntilDone(downloader.GetRestClient(), downloader));
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_FALSE(downloader.IsChanged());
    EXPECT_EQ(downloader.GetRestClient().GetStatusCode(), 410);
    // The 410 reply had the body "nothing", but the file still holds the second download: a
    // failure leaves the last good content in place.
    EXPECT_EQ(ReadWhole(path), "changed-since");
}

TEST(RestFileDownloads, WithoutAPathNothingIsWritten)
{
    RestFileDownloader downloader;
    const uint8_t bytes[] = {'x'};
    // OnData() returns how many bytes it took, so 0 is a refusal; the second call shows that the
    // first did not change that.
    EXPECT_EQ(downloader.OnData(bytes, 1), 0u);
    EXPECT_EQ(downloader.OnData(bytes, 1), 0u);
    TemporaryFolder folder;
    // A file where the folder should be.
    ASSERT_TRUE(WriteWhole(folder.Path() + "/file", "x"));
    // The parent of this path is a regular file, so the folder cannot be made. The refusal leaves
    // the downloader without a path, and data is still turned down.
    EXPECT_FALSE(downloader.SetFilePath((folder.Path() + "/file/inside.json").c_str()));
    EXPECT_EQ(downloader.OnData(bytes, 1), 0u);
    EXPECT_EQ(downloader.GetBytesWritten(), 0u);
}
