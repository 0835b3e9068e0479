#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// The six-sided sky of Tests/Classes/SkyScene drawn by a procedural material (Tests/Classes/ProceduralScene):
// its front face is a procedural texture whose baked pixels the content builder takes from a 2 x 2 PNG
// (green, yellow over red, cyan; point-filtered, clamped), the other faces the sky scene's textures.
// The package, the material's inputs of every kind and its output are built by tavix-content and
// played headless; the camera at the origin sees the front face over the whole frame.
namespace
{
const std::filesystem::path& SceneFolder()
{
    static const std::filesystem::path folder = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "ProceduralScene";
    return folder;
}

ScenePlayHarness::Play PlayScene(ScenePlayHarness& harness, const std::string& level)
{
    const std::filesystem::path sky = SceneFolder().parent_path() / "SkyScene";
    for (const char* face : {"front", "back", "left", "right", "up", "down"})
        harness.AddContentFile(sky / ("sky-" + std::string(face) + ".png"), "Textures/sky-scene-" + std::string(face) + ".png");
    harness.AddContentFile(SceneFolder() / "baked.png", "Textures/procedural-scene-baked.png");
    std::string log;
    EXPECT_TRUE(harness.Build({{"level0", level}}, {}, log)) << log;
    return harness.Run(R"({"events": [{"frame": 6, "type": "quit"}]})", 3);
}

// The scene with its material generating at load (behaviour 1) from a graph of one constant node
// driven by the "tint" input, whose value in the material (a quarter, three quarters, a half) is
// not the graph's default: the face shows that colour only when the output was computed.
std::string GeneratingLevel(const std::string& behavior)
{
    std::string level = ScenePlayHarness::ReadText(SceneFolder() / "level0.json");
    level = ReplacedOnce(level, R"("m_LoadingBehavior": 2)", R"("m_LoadingBehavior": )" + behavior);
    const size_t nodes = level.find(R"("nodes": [)");
    const size_t outputs = level.find(R"(, "outputs": [)", nodes);
    level.replace(nodes, outputs - nodes,
                  R"("nodes": [{"kind": "constant", "parameters": [0, 0, 0, 1], "bindings": [{"parameter": 0, "component": 0, "input": "tint"}, )"
                  R"({"parameter": 1, "component": 1, "input": "tint"}, {"parameter": 2, "component": 2, "input": "tint"}]}])");
    level = ReplacedOnce(level, R"("node": 3)", R"("node": 0)");
    return ReplacedOnce(level, R"("value": {"scalar[0]": 0.5, "scalar[1]": 0.25, "scalar[2]": 1, "scalar[3]": 1})",
                        R"("value": {"scalar[0]": 0.25, "scalar[1]": 0.75, "scalar[2]": 0.5, "scalar[3]": 1})");
}

void ExpectRgb(const ScenePlayHarness::Frame& frame, int x, int y, const std::vector<int>& expected, int tolerance)
{
    const std::vector<int> rgb = frame.RgbFromBottom(x, y);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(rgb[k], expected[k], tolerance) << "channel " << k << " at " << x << ", " << y;
}
} // namespace

TEST(ProceduralScenePlayer, BakedPixelsOfTheOutputAreSampledExactly)
{
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const ScenePlayHarness::Play play = PlayScene(harness, ScenePlayHarness::ReadText(SceneFolder() / "level0.json"));
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    EXPECT_EQ(play.log.find("Error while reading"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("Substance"), std::string::npos) << play.log;
    const int w = play.frame.width;
    const int h = play.frame.height;
    // Each quarter of the frame lies inside one texel of the face: the colours come through unfiltered.
    ExpectRgb(play.frame, w / 4, h / 4, {200, 40, 40}, 1);
    ExpectRgb(play.frame, 3 * w / 4, h / 4, {40, 200, 200}, 1);
    ExpectRgb(play.frame, w / 4, 3 * h / 4, {40, 200, 40}, 1);
    ExpectRgb(play.frame, 3 * w / 4, 3 * h / 4, {220, 220, 40}, 1);
}

TEST(ProceduralScenePlayer, AnOutputWithoutBakedPixelsShowsTheOnePixelPlaceholder)
{
    std::string level = ScenePlayHarness::ReadText(SceneFolder() / "level0.json");
    level = ReplacedOnce(level, R"("image": "Textures/procedural-scene-baked.png", )", "");
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const ScenePlayHarness::Play play = PlayScene(harness, level);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{play.frame.width / 4, play.frame.height / 4},
                                                                {3 * play.frame.width / 4, 3 * play.frame.height / 4}})
        ExpectRgb(play.frame, x, y, {0, 0, 255}, 1);
}

// Baked pixels whose stored size does not match their parameters are refused at load, with the
// error in the player's log, and the face keeps the placeholder.
TEST(ProceduralScenePlayer, BakedPixelsCutShortAreRefusedAndThePlaceholderKept)
{
    std::string level = ScenePlayHarness::ReadText(SceneFolder() / "level0.json");
    level = ReplacedOnce(level, R"("image": "Textures/procedural-scene-baked.png", )", "");
    // Two texels of 2 x 2 RGBA32 (format 4) pixels, one level.
    level = ReplacedOnce(level, R"("Type": 1,)",
                         R"("Type": 1, "m_BakedData": [1, 2, 3, 255, 4, 5, 6, 255], "m_BakedParameters": {"width": 2, "height": 2, "mipLevels": 1, "textureFormat": 4},)");
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const ScenePlayHarness::Play play = PlayScene(harness, level);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    EXPECT_NE(play.log.find("Baked pixels of procedural texture 'sky_front' do not match"), std::string::npos) << play.log;
    ExpectRgb(play.frame, play.frame.width / 2 + 7, play.frame.height / 2 + 5, {0, 0, 255}, 1);
}

// The package's graph is written in the procedural kit's format and checked by the kit: a graph whose
// blend takes itself as a source stops the build with the kit's reason.
TEST(ProceduralScenePlayer, TheBuilderRefusesAPackageGraphTheKitRefuses)
{
    std::string level = ScenePlayHarness::ReadText(SceneFolder() / "level0.json");
    level = ReplacedOnce(level, R"("sources": [0, 2, 1])", R"("sources": [0, 2, 3])");
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    harness.AddContentFile(SceneFolder() / "baked.png", "Textures/procedural-scene-baked.png");
    std::string log;
    EXPECT_FALSE(harness.Build({{"level0", level}}, {}, log));
    EXPECT_NE(log.find("the procedural kit refuses the graph: the nodes form a cycle"), std::string::npos) << log;
}

namespace
{
// The tint GeneratingLevel gives the material, and another.
const std::string kFirstTint = R"("scalar[0]": 0.25, "scalar[1]": 0.75, "scalar[2]": 0.5)";
const std::string kRedTint = R"("scalar[0]": 1, "scalar[1]": 0, "scalar[2]": 0)";

// A caching material (behaviour 4) played with HOME at home and that tint (the hash stays the same,
// so every tint shares one cache folder).
ScenePlayHarness::Play PlayCachingRun(const std::filesystem::path& home, const std::string& tint)
{
    const ScopedHome scopedHome(home);
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const std::string level = ReplacedOnce(GeneratingLevel("4"), kFirstTint, tint);
    return PlayScene(harness, level);
}

std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".cache")
            files.push_back(entry.path());
    return files;
}

void ExpectFace(const ScenePlayHarness::Play& play, const std::vector<int>& rgb)
{
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    EXPECT_EQ(play.log.find("Substance"), std::string::npos) << play.log;
    const int w = play.frame.width;
    const int h = play.frame.height;
    const std::vector<std::pair<int, int>> points = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 2, h / 2}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (const auto& [x, y] : points)
        ExpectRgb(play.frame, x, y, rgb, 1);
}
} // namespace

// The package is an object of the level's own that wakes with the scene, after the scene's materials
// had their after-load step: the material binds it then and computes its output, replacing the
// baked pixels before the first frame.
TEST(ProceduralScenePlayer, AMaterialGeneratingAtLoadShowsItsComputedOutput)
{
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    ExpectFace(PlayScene(harness, GeneratingLevel("1")), {64, 191, 128});
}

// The first run computes the output and writes it to the player's cache; the second, built with
// another tint but the same hash, reads the cached output instead of computing: the face keeps the
// first run's colour.
TEST(ProceduralScenePlayer, ACachingMaterialReadsTheFirstRunsOutputOnTheSecondRun)
{
    // The runs' library folder, removed with this harness's scratch folder.
    const ScenePlayHarness owner{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const std::filesystem::path home = owner.Scratch() / "home";
    std::filesystem::create_directories(home);
    ExpectFace(PlayCachingRun(home, kFirstTint), {64, 191, 128});
    ASSERT_EQ(CacheFiles(home).size(), 1u) << "the output's cache file under " << home;
    ExpectFace(PlayCachingRun(home, kRedTint), {64, 191, 128});
}

// A cache file cut short is no output: the second run deletes it, computes its own tint and writes
// the whole file again.
TEST(ProceduralScenePlayer, ACacheFileCutShortIsReplacedByTheComputedOutput)
{
    // The runs' library folder, removed with this harness's scratch folder.
    const ScenePlayHarness owner{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const std::filesystem::path home = owner.Scratch() / "home";
    std::filesystem::create_directories(home);
    ExpectFace(PlayCachingRun(home, kFirstTint), {64, 191, 128});
    const std::vector<std::filesystem::path> files = CacheFiles(home);
    ASSERT_EQ(files.size(), 1u) << "the output's cache file under " << home;
    const uintmax_t whole = std::filesystem::file_size(files.front());
    std::filesystem::resize_file(files.front(), whole - 3);
    ExpectFace(PlayCachingRun(home, kRedTint), {255, 0, 0});
    ASSERT_EQ(CacheFiles(home).size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(CacheFiles(home).front()), whole);
}
