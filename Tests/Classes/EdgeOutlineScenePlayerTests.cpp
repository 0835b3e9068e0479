#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// A cube before a camera carrying the edge outline in its depth mode (Tests/Classes/ImageEffectScene:
// edge-outline-*.json), built by the content builder and played in the test player with and without
// the effect: the camera's own depth texture shows the silhouette. The detector compares raw depth,
// which a perspective camera packs close to 1 far from its near plane, so the scene sets the depth
// sensitivity to 10.
namespace
{
constexpr int kShotFrame = 5;
constexpr int kTolerance = 3;

std::map<std::string, std::string> SceneSources(bool withEffect)
{
    const std::filesystem::path scene(TAVIX_IMAGE_EFFECT_SCENES);
    std::map<std::string, std::string> sources{{"globalgamemanagers.assets", ScenePlayHarness::ReadText(scene / "edge-outline-assets.json")},
                                               {"level0", ScenePlayHarness::ReadText(scene / "edge-outline-level.json")}};
    if (!withEffect)
    {
        std::string& level = sources["level0"];
        const std::string enabled = R"("m_Enabled": 1, "m_Script")";
        level.replace(level.find(enabled), enabled.size(), R"("m_Enabled": 0, "m_Script")");
    }
    return sources;
}

bool Same(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) <= kTolerance && std::abs(a[1] - b[1]) <= kTolerance && std::abs(a[2] - b[2]) <= kTolerance;
}

bool Black(const uint8_t* pixel)
{
    return pixel[0] <= kTolerance && pixel[1] <= kTolerance && pixel[2] <= kTolerance;
}

ScenePlayHarness::Frame Shot(bool withEffect)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    EXPECT_TRUE(harness.Build(SceneSources(withEffect), {"TavixSupport.dll"}, log)) << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 8, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect"), 0u) << play.log;
    return play.frame;
}
} // namespace

// Along the middle row the plain picture changes from the background to the cube at its left and
// right sides; with the effect those texels are black and the cube's face and the background are
// the plain picture's.
TEST(EdgeOutlineScenePlayer, TheCameraDepthShowsTheCubesSilhouetteAndNothingElse)
{
    const ScenePlayHarness::Frame plain = Shot(false);
    const ScenePlayHarness::Frame outlined = Shot(true);
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(outlined.width, plain.width);
    const int y = plain.height / 2;
    const int centre = plain.width / 2;
    const uint8_t* background = plain.Pixel(2, y);
    ASSERT_FALSE(Same(plain.Pixel(centre, y), background)) << "the cube is in the middle";
    int left = centre;
    while (left > 0 && !Same(plain.Pixel(left - 1, y), background))
        --left;
    int right = centre;
    while (right + 1 < plain.width && !Same(plain.Pixel(right + 1, y), background))
        ++right;
    ASSERT_GT(left, 2);
    ASSERT_LT(right, plain.width - 3);
    EXPECT_TRUE(Black(outlined.Pixel(left, y))) << "left side at " << left;
    EXPECT_TRUE(Black(outlined.Pixel(right, y))) << "right side at " << right;
    for (int x : {centre, (left + centre) / 2, (right + centre) / 2, left - 6, right + 6, 2})
        EXPECT_TRUE(Same(outlined.Pixel(x, y), plain.Pixel(x, y))) << "x " << x;
}
