#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Controls played in the test player (Tests/Classes/ControlsScene): "Start", a sliced sprite whose
// stored click listener hides a red panel, and "Locked", the same button made not interactive; a
// slider 0..10 in whole numbers with a red fill and a short blue handle on a 400-pixel track. The sprite is the framed one of the image scene's
// PNG: green inside a red border. Points are frame pixels from the bottom left.
namespace
{
constexpr int kFrameHeight = 1136;

struct Colour
{
    int r, g, b;
};

class ControlsScenePlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame)
    {
        if (!m_Built)
        {
            const std::filesystem::path classes = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path();
            std::map<std::string, std::string> sources;
            for (const char* stem : {"globalgamemanagers.assets", "level0"})
                sources[stem] = ScenePlayHarness::ReadText(classes / "ControlsScene" / (std::string(stem) + ".json"));
            m_Harness.AddContentFile(classes / "ImageScene" / "sprites.png", "Textures/ui-controls-scene.png");
            std::string log;
            m_Built = m_Harness.Build(sources, {"TavixEngine.UI.dll"}, log);
            EXPECT_TRUE(m_Built) << log;
            EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
        }
        return m_Harness.Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
    }
    static std::string Touch(int frame, const char* type, int x, int y)
    {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) +
               R"(, "y": )" + std::to_string(kFrameHeight - y) + "},";
    }
    static std::string Quit(int frame) { return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})"; }
    static Colour At(const ScenePlayHarness::Frame& frame, int x, int y)
    {
        const uint8_t* pixel = frame.Pixel(x, frame.height - 1 - y);
        return {pixel[0], pixel[1], pixel[2]};
    }
    static void ExpectColour(const ScenePlayHarness::Frame& frame, int x, int y, Colour expected, const char* what)
    {
        const Colour got = At(frame, x, y);
        EXPECT_TRUE(std::abs(got.r - expected.r) <= 3 && std::abs(got.g - expected.g) <= 3 && std::abs(got.b - expected.b) <= 3)
            << what << " at (" << x << ", " << y << "): " << got.r << " " << got.g << " " << got.b;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    bool m_Built = false;
};

// The buttons' centres, their border, and the panel's centre.
constexpr int kStartX = 120, kStartY = 430;
constexpr int kLockedX = 120, kLockedY = 230;
constexpr int kPanelX = 360, kPanelY = 360;
// The pressed and the disabled tint of the default colours (200 of 255, the disabled one at half alpha).
constexpr int kPressedGreen = 200;
constexpr int kDisabledGreen = 100;
// The slider's track and the row below its handle, where the fill's edge shows.
constexpr int kTrackLeft = 40, kTrackLength = 400, kTrackY = 620, kFillRowY = 605;
constexpr int kTrackGrey = 26;
} // namespace

TEST_F(ControlsScenePlayer, AHeldTouchShowsThePressedTintAndTheReleaseClicks)
{
    const ScenePlayHarness::Play held = Play(Touch(4, "touchBegan", kStartX, kStartY) + Quit(14), 12);
    ASSERT_EQ(held.status, 0) << held.log;
    ASSERT_EQ(held.frame.width, 640) << held.log;
    ExpectColour(held.frame, kStartX, kStartY, {0, kPressedGreen, 0}, "pressed: the sprite times the pressed colour");
    ExpectColour(held.frame, 42, 430, {kPressedGreen, 0, 0}, "the border is tinted too");
    ExpectColour(held.frame, kPanelX, kPanelY, {255, 0, 0}, "not clicked while held");
    ExpectColour(held.frame, kLockedX, kLockedY, {0, kDisabledGreen, 0}, "the locked button shows the disabled colour");

    const ScenePlayHarness::Play clicked =
        Play(Touch(4, "touchBegan", kStartX, kStartY) + Touch(6, "touchEnded", kStartX, kStartY) + Quit(14), 12);
    ASSERT_EQ(clicked.status, 0) << clicked.log;
    ASSERT_EQ(clicked.frame.width, 640) << clicked.log;
    ExpectColour(clicked.frame, kPanelX, kPanelY, {0, 0, 0}, "the click hid the panel");
}

TEST_F(ControlsScenePlayer, ATapOnAButtonThatIsNotInteractiveDoesNothing)
{
    const ScenePlayHarness::Play tapped =
        Play(Touch(4, "touchBegan", kLockedX, kLockedY) + Touch(6, "touchEnded", kLockedX, kLockedY) + Quit(14), 12);
    ASSERT_EQ(tapped.status, 0) << tapped.log;
    ASSERT_EQ(tapped.frame.width, 640) << tapped.log;
    ExpectColour(tapped.frame, kPanelX, kPanelY, {255, 0, 0}, "the panel stays");
    ExpectColour(tapped.frame, kLockedX, kLockedY, {0, kDisabledGreen, 0}, "still disabled");
}

TEST_F(ControlsScenePlayer, ADragMovesTheSliderInWholeStepsAndItsFillEndsAtTheValue)
{
    // The handle, at 0, is grabbed and dragged in steps to three quarters of the track: 7.5, which
    // whole numbers round (half to even) to 8.
    std::string events = Touch(4, "touchBegan", kTrackLeft, kTrackY);
    for (int step = 1; step <= 4; ++step)
        events += Touch(4 + step, "touchMoved", kTrackLeft + kTrackLength * 3 * step / 16, kTrackY);
    events += Touch(9, "touchEnded", kTrackLeft + kTrackLength * 3 / 4, kTrackY);
    const ScenePlayHarness::Play play = Play(events + Quit(16), 14);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_EQ(play.frame.width, 640) << play.log;

    const int fillEdge = kTrackLeft + kTrackLength * 8 / 10;
    ExpectColour(play.frame, kTrackLeft + 2, kFillRowY, {255, 0, 0}, "the fill starts at the left end");
    ExpectColour(play.frame, fillEdge - 2, kFillRowY, {255, 0, 0}, "filled up to 8 of 10");
    ExpectColour(play.frame, fillEdge + 2, kFillRowY, {kTrackGrey, kTrackGrey, kTrackGrey}, "the track beyond the fill");
    ExpectColour(play.frame, fillEdge, kTrackY, {0, 0, 255}, "the handle sits at the value");

    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
}
