#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kQuitFrame = 3;
} // namespace

// Three script components of one scene file reference each other, forwards and backwards, alone and in
// an array, beside a plain component: every reference reads its component in Awake, whichever of
// them the file stores first.
TEST(ScriptReferencePlayer, ReferencesToScriptComponentsStoredLaterInTheFileResolveBeforeAwake)
{
    const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "ReferenceData";
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "globalgamemanagers.assets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "level0.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play =
        harness.Run(R"({"events": [{"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    for (const char* line : {"probe First awake: other Second, others Second;Third;First;, transform Third",
                             "probe Second awake: other First, others , transform First",
                             "probe Third awake: other Third, others First;, transform null"})
        EXPECT_NE(play.log.find(line), std::string::npos) << line << "\n" << play.log;
}
