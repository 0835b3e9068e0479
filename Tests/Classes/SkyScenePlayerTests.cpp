#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// A scene whose one camera clears with the render settings' six-sided sky (Tests/Classes/SkyScene:
// a solid colour per face), played headless in the test player. The camera at the origin looks along
// +z, so the whole frame shows the front face; without the sky it would be the grey background.
namespace
{
TEST(SkyScenePlayer, CameraClearingWithTheSkyShowsItsFrontFace)
{
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "SkyScene";
    for (const char* face : {"front", "back", "left", "right", "up", "down"})
        harness.AddContentFile(scene / ("sky-" + std::string(face) + ".png"), "Textures/sky-scene-" + std::string(face) + ".png");
    std::string log;
    ASSERT_TRUE(harness.Build({{"level0", ScenePlayHarness::ReadText(scene / "level0.json")}}, {}, log)) << log;

    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 6, "type": "quit"}]})", 3);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{play.frame.width / 2, play.frame.height / 2}, {20, 20},
                                                                {play.frame.width - 20, play.frame.height - 20}})
    {
        const std::vector<int> rgb = play.frame.RgbFromBottom(x, y);
        EXPECT_GE(rgb[0], 250) << "at " << x << ", " << y;
        EXPECT_LE(rgb[1], 5) << "at " << x << ", " << y;
        EXPECT_LE(rgb[2], 5) << "at " << x << ", " << y;
    }
}

// The camera's own sky component replaces the render settings' sky while it is enabled: its material
// shows the green face in front; disabled, the settings' red front face is back.
TEST(SkyScenePlayer, TheCamerasOwnSkyReplacesTheSettingsSkyWhileEnabled)
{
    const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "SkyScene";
    const std::string source = ScenePlayHarness::ReadText(scene / "level0.json");
    // A second six-sided material with the green texture in front, and the component beside the camera.
    const std::string cameraComponents = R"("m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}])";
    const size_t components = source.find(cameraComponents);
    const size_t settings = source.find(R"({"id": 920, "class": "RenderSettings")");
    ASSERT_NE(components, std::string::npos);
    ASSERT_NE(settings, std::string::npos);
    const size_t materialStart = source.find(R"({"id": 910, "class": "Material")");
    const size_t materialEnd = source.find('\n', materialStart);
    std::string ownMaterial = source.substr(materialStart, materialEnd - materialStart);
    ownMaterial.replace(ownMaterial.find(R"("id": 910)"), 9, R"("id": 911)");
    ownMaterial.replace(ownMaterial.find(R"({"ref": 900})"), 12, R"({"ref": 901})");
    struct Case
    {
        const char* enabled;
        std::vector<int> rgb;
    };
    for (const Case& c : {Case{"1", {0, 255, 0}}, Case{"0", {255, 0, 0}}})
    {
        SCOPED_TRACE(c.enabled);
        std::string variant = source;
        variant.insert(settings, ownMaterial + "\n" + R"({"id": 4, "class": "CameraSkyboxOverride", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": )" +
                                     c.enabled + R"(, "m_CustomSkybox": {"ref": 911}}},)" + "\n");
        variant.replace(components, cameraComponents.size(),
                        R"("m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}, {"component": {"ref": 4}}])");
        ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
        for (const char* face : {"front", "back", "left", "right", "up", "down"})
            harness.AddContentFile(scene / ("sky-" + std::string(face) + ".png"), "Textures/sky-scene-" + std::string(face) + ".png");
        std::string log;
        ASSERT_TRUE(harness.Build({{"level0", variant}}, {}, log)) << log;
        const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 6, "type": "quit"}]})", 3);
        ASSERT_EQ(play.status, 0) << play.log;
        ASSERT_GT(play.frame.width, 0) << play.log;
        const std::vector<int> rgb = play.frame.RgbFromBottom(play.frame.width / 2, play.frame.height / 2);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], c.rgb[k], 5) << "channel " << k;
    }
}
} // namespace
