#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Common/OwnXServer.h"

// The player with a display and the Metal API: its window is made for Vulkan and the Metal frames
// are shown in it through the layer's swapchain.
namespace
{
namespace fs = std::filesystem;
constexpr int kScreenWidth = 640, kScreenHeight = 1136;

TEST(MetalWindowPlayer, ShowsItsMetalFramesInTheWindow)
{
    OwnXServer server(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(server.Running()) << "Xvfb could not be started: is the xvfb package installed?";
    ScenePlayHarness harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    ScopedVariable display("DISPLAY", server.Display());

    const ScenePlayHarness::Play play = harness.RunWithOptions({"--rendering-api", "metal", "--frames", "5"});
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("-> window "), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("-> Metal frames are shown in the window"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("Initializing Metal device caps: "), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("Metal: the window refused a frame"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("Metal: a frame's command buffer failed"), std::string::npos) << play.log;
}
} // namespace
