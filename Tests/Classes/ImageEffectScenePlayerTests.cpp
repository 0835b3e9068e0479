#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// A level whose camera carries an image effect (Tests/Classes/ImageEffectScene): the effect and its
// shader stored as script fields, built by the content builder and played in the test player.
namespace
{
constexpr int kShotFrame = 5;

std::map<std::string, std::string> SceneSources(bool withEffect)
{
    const std::filesystem::path scene(TAVIX_IMAGE_EFFECT_SCENES);
    std::map<std::string, std::string> sources;
    for (const char* stem : {"globalgamemanagers.assets", "level0"})
        sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
    if (!withEffect)
    {
        std::string& level = sources["level0"];
        const std::string enabled = R"("m_Enabled": 1, "m_Script")";
        level.replace(level.find(enabled), enabled.size(), R"("m_Enabled": 0, "m_Script")");
    }
    return sources;
}

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
}
} // namespace

// The effect's shader is a script field naming a shader of the shaders file, which the content builder
// writes apart and never loads: the reference must still be stored, and reach the effect in the player.
TEST(ImageEffectScenePlayer, TheStoredShaderReferenceReachesTheEffect)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(SceneSources(true), {"TavixSupport.dll"}, log)) << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 8, "type": "quit"}]})", kShotFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect: missing shader"), 0u) << play.log;
}

// Clear colour (0.25, 0.5, 0.75) under the overlay's mixing pass at intensity 0.5 with no overlay
// texture: the material's property default (white) is bound, so the picture goes half-way to white,
// (0.625, 0.75, 0.875).
TEST(ImageEffectScenePlayer, TheStoredOverlayEffectMixesTheCamerasPictureWithWhite)
{
    for (const bool withEffect : {false, true})
    {
        ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        std::string log;
        ASSERT_TRUE(harness.Build(SceneSources(withEffect), {"TavixSupport.dll"}, log)) << log;
        const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 8, "type": "quit"}]})", kShotFrame);
        ASSERT_EQ(play.status, 0) << play.log;
        ASSERT_GT(play.frame.width, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect: missing shader"), 0u);
        const uint8_t* centre = play.frame.Pixel(play.frame.width / 2, play.frame.height / 2);
        if (withEffect)
            EXPECT_TRUE(Near(centre, 159, 191, 223, 3)) << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]) << "\n" << play.log;
        else
            EXPECT_TRUE(Near(centre, 64, 128, 191, 3)) << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
    }
}
