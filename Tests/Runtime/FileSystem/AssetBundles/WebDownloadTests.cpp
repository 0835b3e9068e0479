/*
 * Downloads bundles over HTTP from a loopback server and checks what the request, its
 * AssetBundleStream and the cache make of them. The fixture builds one bundle, and Serve picks by
 * path how it is delivered: whole, chunked, slowly, stalled, cut off or replaced by other content.
 * A request receives data while the test drives ProcessAssetBundleStreams as a game's frame loop
 * would, and the bundle is then taken from the stream's operation. The tests share the caching
 * root, so the fixture resets the caching manager around each of them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Platform/iOS/AssetBundleStream.h"
#include "Runtime/Platform/iOS/iPhoneWWW.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Player/CachingManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/LoopbackHttpServer.h"
#include "Tests/Runtime/FileSystem/AssetBundles/BundleTestSupport.h"

namespace
{
class WebDownload : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        DestroyCachingManager();
        SetCachingRoot(CoreAt("TavixCache"));
        // Built before the server starts, because Serve copies its answer from m_Bundle.
        m_Bundle = Build(BundleSpec());
        m_Server = std::make_unique<LoopbackHttpServer>([this](const LoopbackHttpServer::Request& request) { return Serve(request); });
    }
    void TearDown() override
    {
        // The server's handler uses this fixture, so it is stopped before anything else is taken
        // down.
        m_Server.reset();
        DestroyCachingManager();
        SetCachingRoot("");
        BundleTest::TearDown();
    }

    // Paths without a branch below, such as "/plain.bundle", get the complete archive with default
    // settings. The query is cut off before the comparison; without a '?' find returns npos and
    // substr keeps the whole target.
    LoopbackHttpServer::Response Serve(const LoopbackHttpServer::Request& request)
    {
        LoopbackHttpServer::Response response;
        const std::string path = request.target.substr(0, request.target.find('?'));
        response.body.assign(m_Bundle.archive.begin(), m_Bundle.archive.end());
        if (path == "/chunked.bundle")
        {
            response.chunked = true;
            response.pieceSize = 1500;
        }
        else if (path == "/slow.bundle")
        {
            response.pieceSize = 997;
            response.pieceDelayMs = 1;
        }
        else if (path == "/stalled.bundle")
        {
            // Half of the body arrives and then nothing for 1500 ms, long enough for a test to act
            // while the download is under way.
            response.pieceSize = response.body.size() / 2;
            response.pieceDelayMs = 1500;
        }
        else if (path == "/cut.bundle")
        {
            response.closeAfter = response.body.size() / 2;
        }
        else if (path == "/late.bundle")
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the caller acts before any byte
        }
        else if (path == "/broken.bundle")
        {
            // The explicit length of 8 keeps the terminating zero as part of the signature;
            // without it the text would end after 7 characters.
            response.body.assign("TavixFS\0", 8);
            response.body.append(300, '\x7f'); // a signature, then no archive
        }
        else if (path == "/text")
        {
            response.body = "plain text, not an archive";
        }
        else if (path == "/missing")
        {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "nothing here";
        }
        return response;
    }

    // Starts a request and runs frames until it is done.
    WWW* Download(const std::string& target, bool useCache, uint32_t crc = 0)
    {
        WWW* request = WWW::Create(m_Server->Url(target).c_str(), nullptr, 0, HttpHeaderMap(), useCache, Hash128{}, crc);
        for (int frame = 0; frame < 20000 && !request->IsDone(); ++frame)
        {
            // Has to run on each turn, since it carries the loading of a received bundle forward
            // while the request waits to be done.
            ProcessAssetBundleStreams();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(request->IsDone());
        return request;
    }
    // Null means either that the response was not taken for a bundle, so no stream exists, or that
    // the stream's operation has no bundle to give.
    static AssetBundle* BundleOf(WWW* request)
    {
        AssetBundleStream* stream = request->GetAssetBundleStream();
        return stream != nullptr ? stream->GetOperation()->GetAssetBundle() : nullptr;
    }

    BuiltBundle m_Bundle;
    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace

TEST_F(WebDownload, BundlesStreamInWithOrWithoutLengthAndAtAnyPace)
{
    for (const char* target : {"/plain.bundle", "/chunked.bundle", "/slow.bundle"})
    {
        SCOPED_TRACE(target);
        WWW* request = Download(target, false, m_Bundle.crc);
        AssetBundle* bundle = BundleOf(request);
        ASSERT_NE(bundle, nullptr) << request->GetAssetBundleStream()->GetError().c_str();
        EXPECT_FALSE(request->IsCached());
        EXPECT_EQ(request->GetSize(), m_Bundle.archive.size()) << "the bytes stay available to the request too";
        EXPECT_EQ(request->GetStreamSize(), m_Bundle.archive.size());
        EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), bundle);
        // All three targets deliver a bundle of the same name, so it must be gone before the next
        // one is loaded and looked up.
        UnloadAssetBundle(bundle, true);
        request->Release();
    }
}

TEST_F(WebDownload, CachedDownloadsAreStoredUnderTheEntryNameOfTheirURL)
{
    WWW* request = Download("/plain.bundle?v=3", true);
    AssetBundle* bundle = BundleOf(request);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(request->IsCached());
    // The name is computed without "?v=3", although the server must still receive the query.
    const std::string entry = At("TavixCache/Shared/") + ComputeCacheEntryName("plain.bundle", Hash128{}).c_str();
    EXPECT_TRUE(std::filesystem::exists(entry + "/__data"));
    EXPECT_TRUE(std::filesystem::exists(entry + "/__info"));
    // The query went out unchanged and the request says which runtime asks.
    const std::vector<LoopbackHttpServer::Request> sent = m_Server->Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/plain.bundle?v=3");
    EXPECT_NE(sent[0].Header("X-Tavix-Version"), nullptr);
    UnloadAssetBundle(bundle, true);
    request->Release();
}

TEST_F(WebDownload, OtherResponsesStayPlainDownloads)
{
    WWW* text = Download("/text", false);
    EXPECT_EQ(text->GetAssetBundleStream(), nullptr);
    // The body is compared with its size because the data is raw bytes, not a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->GetData()), text->GetSize()), "plain text, not an archive");
    EXPECT_EQ(text->GetError(), nullptr);
    text->Release();

    WWW* missing = Download("/missing", false);
    EXPECT_EQ(missing->GetAssetBundleStream(), nullptr);
    ASSERT_NE(missing->GetError(), nullptr);
    // The error text is the reason phrase of the response, while the number has to be read through
    // the platform's own request type.
    EXPECT_STREQ(missing->GetError(), "Not Found");
    EXPECT_EQ(static_cast<iPhoneWWW*>(missing)->GetStatusCode(), 404);
    // "nothing here" is 12 bytes long.
    EXPECT_NE(missing->GetResponseHeaders().find("Content-Length: 12\r\n"), core::string::npos);
    missing->Release();
}

TEST_F(WebDownload, ADownloadCutShortFailsTheBundleWithoutLoadingIt)
{
    LogCapture log;
    // Caching is on so that a temporary folder is involved; the end of the test checks that it is
    // cleared away.
    WWW* request = Download("/cut.bundle", true);
    AssetBundleStream* stream = request->GetAssetBundleStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsFailed());
    EXPECT_EQ(stream->GetError(), core::string("Failed to decompress data for the AssetBundle '") + m_Server->Url("/cut.bundle").c_str() + "'.");
    EXPECT_NE(request->GetError(), nullptr);
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), nullptr);
    request->Release();
    // One more frame step after the release, before the folder is checked. Temp itself stays and
    // must be empty.
    ProcessAssetBundleStreams();
    EXPECT_TRUE(std::filesystem::exists(At("TavixCache/Temp")));
    EXPECT_TRUE(std::filesystem::is_empty(At("TavixCache/Temp"))) << "the abandoned folder goes with the failed stream";
}

TEST_F(WebDownload, ACancelledDownloadFailsItsBundleQuietlyAndLetsItsFolderGo)
{
    LogCapture log;
    const std::string url = m_Server->Url("/stalled.bundle");
    WWW* request = WWW::Create(url.c_str(), nullptr, 0, HttpHeaderMap(), true, Hash128{}, 0);
    // Waits for the stream without running frames, so nothing is loaded meanwhile. The stream
    // shows up once the first half has come in, and the cancel then falls into the server's pause.
    for (int i = 0; i < 5000 && request->GetAssetBundleStream() == nullptr; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AssetBundleStream* stream = request->GetAssetBundleStream();
    ASSERT_NE(stream, nullptr);
    request->Cancel();
    // Cancelling finishes the request at once, with no frame step in between.
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(stream->IsFailed());
    EXPECT_EQ(stream->GetError(), core::string("Cancelled loading AssetBundle '") + url.c_str() + "'.");
    EXPECT_EQ(stream->GetOperation()->WaitForAssetBundle(), nullptr) << "a script waiting for the bundle returns";
    ProcessAssetBundleStreams();
    request->Release();
    // The error text is there for whoever asks the stream, but a cancel by the caller is not
    // written to the log.
    EXPECT_EQ(log.CountContaining("Cancelled"), 0u);
    const std::string temp = At("TavixCache/Temp");
    // Temp may not exist at all by now, and is_empty would throw on a missing path, so existence
    // is tested first.
    EXPECT_TRUE(!std::filesystem::exists(temp) || std::filesystem::is_empty(temp)) << "no folder is held for the abandoned download";
}

TEST_F(WebDownload, AFailedBundleBecomesTheRequestsErrorWithItsURLUnlessAnErrorWasSet)
{
    LogCapture log;
    const std::string url = m_Server->Url("/broken.bundle");
    WWW* request = Download("/broken.bundle", false);
    AssetBundleStream* stream = request->GetAssetBundleStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->IsFailed());
    ASSERT_NE(request->GetError(), nullptr);
    // The request repeats the stream's text and adds " URL: " and the address.
    EXPECT_EQ(core::string(request->GetError()), stream->GetError() + " URL: " + url.c_str());
    request->Release();

    WWW* early = WWW::Create(url.c_str(), nullptr, 0, HttpHeaderMap(), false, Hash128{}, 0);
    // Set before the first frame step, so it is in place when the bundle fails later.
    early->SetError("set first");
    for (int frame = 0; frame < 20000 && !early->IsDone(); ++frame)
    {
        ProcessAssetBundleStreams();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(early->IsDone());
    // The qualified name calls WWW's own GetError even where a derived class overrides it.
    EXPECT_STREQ(early->WWW::GetError(), "set first") << "an earlier text wins";
    early->Release();
}

TEST_F(WebDownload, APrioritySetBeforeTheBundleShowsReachesTheStreamMadeLater)
{
    // The server holds this answer back for 200 ms, which leaves time to set the priority while no
    // stream exists.
    WWW* request = WWW::Create(m_Server->Url("/late.bundle").c_str(), nullptr, 0, HttpHeaderMap(), false, Hash128{}, m_Bundle.crc);
    request->SetPriority(4);
    EXPECT_EQ(request->GetAssetBundleStream(), nullptr) << "no byte yet";
    for (int frame = 0; frame < 20000 && !request->IsDone(); ++frame)
    {
        ProcessAssetBundleStreams();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AssetBundleStream* stream = request->GetAssetBundleStream();
    ASSERT_NE(stream, nullptr);
    // The request must have remembered the 4 and passed it on when it made the stream.
    EXPECT_EQ(stream->GetOperation()->GetPriority(), 4);
    // The priority is what this test is about, so a missing bundle is tolerated here and a loaded
    // one is cleaned up.
    if (AssetBundle* bundle = BundleOf(request))
        UnloadAssetBundle(bundle, true);
    request->Release();
}
