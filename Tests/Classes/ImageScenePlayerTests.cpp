#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// Images of sprites from a PNG of our own (Tests/Classes/ImageScene) on a pixel-perfect overlay
// canvas over a black camera, played in the test player. The PNG holds three 32 x 32 sprites: a
// green square in a 4-pixel red border with blue corners, a checker of 8-pixel white and grey cells
// whose bottom-left cell is magenta, and a half-transparent yellow disc. Rectangles are given in
// frame pixels from the bottom left.
namespace
{
constexpr int kFrameHeight = 1136;

struct Color
{
    int r, g, b;
};
constexpr Color kBlack{0, 0, 0};
constexpr Color kRed{255, 0, 0};
constexpr Color kGreen{0, 255, 0};
constexpr Color kBlue{0, 0, 255};
constexpr Color kWhite{255, 255, 255};
constexpr Color kGrey{64, 64, 64};
constexpr Color kMagenta{255, 0, 255};

struct Box
{
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class ImageScenePlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame)
    {
        if (!m_Built)
        {
            const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "ImageScene";
            std::map<std::string, std::string> sources;
            for (const char* stem : {"globalgamemanagers.assets", "level0"})
                sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
            m_Harness.AddContentFile(scene / "sprites.png", "Textures/ui-image-scene.png");
            std::string log;
            m_Built = m_Harness.Build(sources, {"TavixEngine.UI.dll"}, log);
            EXPECT_TRUE(m_Built) << log;
            EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
        }
        return m_Harness.Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
    }

    // A tap at a point counted from the bottom left: the replay takes window points from the top.
    static std::string Tap(int frame, int x, int y)
    {
        const std::string at = R"(, "finger": 0, "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(kFrameHeight - y) + "},";
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": "touchBegan")" + at + R"({"frame": )" + std::to_string(frame + 1) +
               R"(, "type": "touchEnded")" + at;
    }
    static std::string Quit(int frame) { return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})"; }

    static Color At(const ScenePlayHarness::Frame& frame, int x, int y)
    {
        const uint8_t* pixel = frame.Pixel(x, frame.height - 1 - y);
        return {pixel[0], pixel[1], pixel[2]};
    }
    static void ExpectColour(const ScenePlayHarness::Frame& frame, int x, int y, Color expected)
    {
        const Color got = At(frame, x, y);
        EXPECT_TRUE(std::abs(got.r - expected.r) <= 2 && std::abs(got.g - expected.g) <= 2 && std::abs(got.b - expected.b) <= 2)
            << "at (" << x << ", " << y << "): " << got.r << " " << got.g << " " << got.b;
    }
    // Pixels of the box, leaving out the hole, that are not the black the camera clears to.
    static int DrawnPixels(const ScenePlayHarness::Frame& frame, Box box, Box hole = {0, 0, 0, 0})
    {
        int count = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
            {
                const Color c = At(frame, x, y);
                if (!hole.Contains(x, y) && (c.r > 2 || c.g > 2 || c.b > 2))
                    ++count;
            }
        return count;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    bool m_Built = false;
};

// Where the scene puts its images.
constexpr Box kSimple{20, 20, 64, 64};
constexpr Box kSlicedWide{120, 20, 100, 60};
constexpr Box kSlicedTall{260, 20, 48, 120};
constexpr Box kTiled{340, 20, 80, 48};
constexpr Box kFilled{460, 20, 96, 96};
constexpr Box kMask{40, 220, 60, 60};
constexpr Box kMasked{10, 190, 120, 120};
constexpr Box kRectMask{220, 220, 60, 60};
constexpr Box kClipped{190, 190, 120, 120};
constexpr Box kButton{20, 400, 80, 80};
constexpr Box kTarget{120, 400, 80, 80};
constexpr Box kDisc{240, 400, 96, 96};
constexpr Box kDiscTarget{360, 400, 80, 80};
constexpr Box kClipTarget{460, 400, 80, 80};
} // namespace

TEST_F(ImageScenePlayer, SpritesDrawStretchedSlicedTiledAndFilledAndTheMasksHideWhatLiesOutside)
{
    const ScenePlayHarness::Play play = Play(Quit(6), 3);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_EQ(play.frame.width, 640) << play.log;
    const ScenePlayHarness::Frame& shot = play.frame;

    // Stretched twice over, the border is 8 pixels wide.
    ExpectColour(shot, kSimple.x + 2, kSimple.y + 2, kBlue);
    ExpectColour(shot, kSimple.x + 7, kSimple.y + 30, kRed);
    ExpectColour(shot, kSimple.x + 8, kSimple.y + 30, kGreen);
    // Sliced at either size, corners and border stay 4 pixels.
    for (const Box& box : {kSlicedWide, kSlicedTall})
    {
        SCOPED_TRACE(box.width);
        ExpectColour(shot, box.x + 3, box.y + 3, kBlue);
        ExpectColour(shot, box.x + 4, box.y + 3, kRed);
        ExpectColour(shot, box.x + 3, box.y + 4, kRed);
        ExpectColour(shot, box.x + 4, box.y + 4, kGreen);
        ExpectColour(shot, box.x + box.width - 4, box.y + box.height - 4, kBlue);
        ExpectColour(shot, box.x + box.width - 5, box.y + box.height - 5, kGreen);
        ExpectColour(shot, box.x + box.width / 2, box.y + 2, kRed);
        ExpectColour(shot, box.x + box.width / 2, box.y + box.height / 2, kGreen);
        EXPECT_EQ(DrawnPixels(shot, box), box.width * box.height);
    }
    // Tiled: the magenta cell opens every 32-pixel tile, the last column and row cut at the edge.
    for (int x : {0, 32, 64})
        for (int y : {0, 32})
            ExpectColour(shot, kTiled.x + x + 2, kTiled.y + y + 2, kMagenta);
    ExpectColour(shot, kTiled.x + 10, kTiled.y + 2, kGrey);
    ExpectColour(shot, kTiled.x + 18, kTiled.y + 2, kWhite);
    EXPECT_EQ(DrawnPixels(shot, {kTiled.x - 4, kTiled.y - 4, kTiled.width + 8, kTiled.height + 8}), kTiled.width * kTiled.height);

    // Filled 0.3 of a clockwise turn from the bottom: the bottom-left quarter, and the top-left one
    // up to 18 degrees above the centre line; nothing on the right.
    const int cx = kFilled.x + 48;
    const int cy = kFilled.y + 48;
    EXPECT_EQ(DrawnPixels(shot, {kFilled.x, kFilled.y, 48, 48}), 48 * 48);
    ExpectColour(shot, cx - 20, cy - 20, kGreen);
    ExpectColour(shot, cx - 28, cy + 6, kGreen);  // 12 degrees up
    ExpectColour(shot, cx - 20, cy + 12, kBlack); // 31 degrees up
    EXPECT_EQ(DrawnPixels(shot, {cx, kFilled.y, 48, 96}), 0);
    const int upperLeft = DrawnPixels(shot, {kFilled.x, cy, 48, 48});
    EXPECT_NEAR(upperLeft, 48.0 * 48.0 * std::tan(18.0 * 3.14159265 / 180.0) / 2.0, 48.0) << "the triangle below the 18-degree line";

    // The masks show their children inside and nothing of them outside.
    EXPECT_EQ(DrawnPixels(shot, kMasked, kMask), 0);
    EXPECT_EQ(DrawnPixels(shot, kMask), kMask.width * kMask.height);
    EXPECT_EQ(DrawnPixels(shot, kClipped, kRectMask), 0);
    EXPECT_EQ(DrawnPixels(shot, kRectMask), kRectMask.width * kRectMask.height);
    // The mask's own graphic is not drawn: the checker child (its cell 1, 1 here) shows where the
    // framed sprite's blue corner would.
    ExpectColour(shot, kMask.x + 1, kMask.y + 1, kWhite);
}

TEST_F(ImageScenePlayer, TapsHitImagesThroughTheRaycasterWithTheAlphaTestAndTheRectMask)
{
    // A tap on the disc's transparent corner and one on the clipped child outside its mask do nothing;
    // a tap on the button hides its target.
    const ScenePlayHarness::Play missed =
        Play(Tap(4, kDisc.x + 4, kDisc.y + 4) + Tap(7, kClipped.x + 10, kClipped.y + 10) + Tap(10, kButton.x + 40, kButton.y + 40) + Quit(17), 15);
    ASSERT_EQ(missed.status, 0) << missed.log;
    ASSERT_EQ(missed.frame.width, 640) << missed.log;
    EXPECT_EQ(DrawnPixels(missed.frame, kTarget), 0) << "the button's click hid its target";
    EXPECT_EQ(DrawnPixels(missed.frame, kDiscTarget), kDiscTarget.width * kDiscTarget.height);
    EXPECT_EQ(DrawnPixels(missed.frame, kClipTarget), kClipTarget.width * kClipTarget.height);

    // The same images hit where they are drawn: the disc's body, the child inside its mask.
    const ScenePlayHarness::Play hit = Play(Tap(4, kDisc.x + 48, kDisc.y + 48) + Tap(7, kRectMask.x + 30, kRectMask.y + 30) + Quit(14), 12);
    ASSERT_EQ(hit.status, 0) << hit.log;
    ASSERT_EQ(hit.frame.width, 640) << hit.log;
    EXPECT_EQ(DrawnPixels(hit.frame, kDiscTarget), 0);
    EXPECT_EQ(DrawnPixels(hit.frame, kClipTarget), 0);
    EXPECT_EQ(DrawnPixels(hit.frame, kTarget), kTarget.width * kTarget.height);
}
