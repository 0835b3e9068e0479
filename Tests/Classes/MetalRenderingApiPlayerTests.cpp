#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The player asked for the Metal API: the Metal device over the Vulkan layer is made behind the
// device client and the frames run to a clean quit.
namespace
{
namespace fs = std::filesystem;

class MetalRenderingApiPlayer : public ::testing::Test
{
public:
    void SetUp() override { fs::copy(TAVIX_BUILT_DATA, m_Harness.Scratch() / "Data", fs::copy_options::recursive); }
    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};

TEST_F(MetalRenderingApiPlayer, RunsItsFramesOnTheMetalDeviceBehindTheClient)
{
    struct Case
    {
        std::vector<std::string> engineOptions;
        const char* clientLine;
    };
    const Case cases[] = {
        {{}, "GfxDevice: creating device client; threaded=1"},
        {{"-force-gfx-st"}, "GfxDevice: creating device client; threaded=0"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> options = {"--headless", "--rendering-api", "metal", "--frames", "3"};
        options.insert(options.end(), c.engineOptions.begin(), c.engineOptions.end());
        const ScenePlayHarness::Play play = m_Harness.RunWithOptions(options);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_NE(play.log.find(c.clientLine), std::string::npos) << play.log;
        EXPECT_NE(play.log.find("Initializing Metal device caps: "), std::string::npos) << play.log;
        EXPECT_NE(play.log.find("Init: screen size "), std::string::npos);
        EXPECT_EQ(play.log.find("gfx device intialization failed"), std::string::npos);
        // Every frame's command buffer reached the GPU and its back buffer was made.
        EXPECT_EQ(play.log.find("Metal: a frame's command buffer failed"), std::string::npos) << play.log;
        EXPECT_EQ(play.log.find("Metal: could not make a "), std::string::npos) << play.log;
    }
}

TEST_F(MetalRenderingApiPlayer, RefusesAnUnknownApiName)
{
    const ScenePlayHarness::Play play = m_Harness.RunWithOptions({"--headless", "--rendering-api", "glide", "--frames", "1"});
    EXPECT_NE(play.status, 0);
    EXPECT_NE(play.log.find("--rendering-api takes metal, gles3 or gles2"), std::string::npos) << play.log;
}
} // namespace
