/*
 * Runs a scene whose script downloads from a loopback server and judges the transfer by what the
 * script printed to the play log. Body makes the bytes the server sends, Checksum gives the sum
 * the script must arrive at, and Scene puts the server's address into the script's field. The
 * server has to exist before the scene is built, because its port is known only then. After the
 * run the log is parsed, and the server's own record shows which request arrived.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Foundation/Utilities/Version.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Common/LoopbackHttpServer.h"

// The web request module in the player: its queue made at the end of engine initialisation and its
// update run every frame deliver a loopback download into a script of the scene, chunk by chunk in the
// script's preallocated array.
namespace
{
constexpr size_t kBodySize = 20000;

// The bytes run 17, 148, 23 and so on. Since 131 is odd, every 256 bytes in a row hold each value
// once, zero included. 1000 is no multiple of 256, so neighbouring chunks start at different
// points of the pattern.
std::string Body()
{
    std::string body(kBodySize, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 131 + 17) & 0xFF);
    return body;
}

// The sum depends on order: bytes 1, 2 give 33 and bytes 2, 1 give 63. It wraps at 32 bits, and
// the cast keeps bytes above 127 positive where char is signed.
uint32_t Checksum(const std::string& bytes)
{
    uint32_t sum = 0;
    for (const char byte : bytes)
        sum = sum * 31u + static_cast<uint8_t>(byte);
    return sum;
}

std::string Scene(const std::string& url)
{
    // The URL is pasted in unescaped, so it must hold no quote or backslash. The script reference
    // names id 2 of the other file, not the Transform with id 2 here.
    return R"({"objects": [
        {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
         "m_Name": "Downloader", "m_IsActive": true}},
        {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
        {"id": 3, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
         "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "url": ")" + url + R"("}}]})";
}
} // namespace

TEST(WebRequestPlayer, ADownloadReachesTheScenesScriptInChunksOfItsArray)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = Body();
        // 20000 bytes go out as four pieces of 4096 and one of 3616, so a full piece never fits
        // the script's array of 1000.
        response.pieceSize = 4096;
        response.pieceDelayMs = 5;
        return response;
    });
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", R"({"objects": [{"id": 1, "class": "PreloadData"},
            {"id": 2, "class": "VortanScript", "fields": {"m_Name": "WebDownloadProbe", "m_ClassName": "WebDownloadProbe",
             "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})"},
                               {"level0", Scene(server.Url("/body"))}},
                              {"GameTest.dll"}, log))
        << log;
    const std::filesystem::path home = harness.Scratch() / "home";
    std::filesystem::create_directories(home);
    ScopedHome scopedHome(home);
    // The probe's frames wait 5 ms each while the download runs: 600 of them give the loopback
    // transfer of well under a second three seconds.
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 600, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("web download started: True"), std::string::npos) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "web length 20000"), 1u) << play.log;
    unsigned received = 0, chunks = 0, largest = 0, sum = 0;
    const size_t at = play.log.find("web download done: ");
    ASSERT_NE(at, std::string::npos) << play.log;
    char failed[8] = {};
    // sscanf returns the number of values it stored, so 5 means the whole line was there. The
    // width 7 leaves room for the terminator in failed.
    ASSERT_EQ(std::sscanf(play.log.c_str() + at, "web download done: %u bytes in %u chunks of at most %u, sum %u, failed %7s", &received,
                          &chunks, &largest, &sum, failed),
              5)
        << play.log;
    EXPECT_EQ(received, kBodySize);
    // Full chunks alone would make 20; data that arrives unevenly gives shorter chunks and so more
    // of them.
    EXPECT_GE(chunks, kBodySize / 1000) << "the array takes at most its length at a time";
    EXPECT_EQ(largest, 1000u);
    EXPECT_EQ(sum, Checksum(Body()));
    EXPECT_STREQ(failed, "False");
    const auto requests = server.Requests();
    // Stops here on a wrong count, since the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_NE(requests[0].Header("X-Tavix-Version"), nullptr);
    EXPECT_EQ(*requests[0].Header("X-Tavix-Version"), kTavixVersionString);
}
