#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Dropdowns played in the test player (Tests/Classes/DropdownScene). "level0": a dropdown stored as
// the factory builds one, 400 x 60 at (120, 700), options "Easy", "Normal" and "Hard", rows 60 high
// with green check marks; a red panel drawn after it where its list opens; a text its value event's
// stored listener writes the index into; and a plain reference text "Hard" on the same white body at
// (120, 1000). "factory0": the standard controls built at run time by the test image's show. Points are
// frame pixels from the bottom left; the probe logs what the dropdown shows at the end of every frame.
namespace
{
constexpr int kFrameHeight = 1136;
constexpr int kCaptionX = 320, kCaptionY = 730;
// The open list's rows: 60 high, the first on top, just below the dropdown.
constexpr int kRowX = 320, kFirstRowY = 668, kRowHeight = 60;
constexpr int kMarkX = 140;
constexpr int kOutsideX = 320, kOutsideY = 200;
// The caption's body and the reference's, compared column by column up to the arrow.
constexpr int kBodyLeft = 120, kBodyWidth = 360, kBodyHeight = 60, kCaptionBottom = 700, kReferenceBottom = 1000;
constexpr int kPanelX = 110, kPanelY = 600;
constexpr int kTapFrame = 10, kChooseFrame = 25;

struct Shown
{
    std::string caption, label;
    int index = -1, rows = -1;
    bool list = false, blocker = false;
};

Shown ShownAt(const std::string& log, int frame)
{
    Shown shown;
    const std::string mark = "dropdown frame " + std::to_string(frame) + ":";
    const size_t at = log.find(mark);
    if (at == std::string::npos)
        return shown;
    char caption[32] = {}, label[32] = {}, list[8] = {}, blocker[8] = {};
    if (std::sscanf(log.c_str() + at + mark.size(), " caption '%31[^']' index %d label '%31[^']' list %7s blocker %7s rows %d", caption,
                    &shown.index, label, list, blocker, &shown.rows) == 6)
    {
        shown.caption = caption;
        shown.label = label;
        shown.list = std::string(list) == "True";
        shown.blocker = std::string(blocker) == "True";
    }
    return shown;
}

class DropdownScenePlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const char* scene, const std::string& events, int screenshotFrame)
    {
        if (!m_Built)
        {
            const std::filesystem::path folder =
                std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "DropdownScene";
            std::map<std::string, std::string> sources;
            sources["globalgamemanagers.assets"] = ScenePlayHarness::ReadText(folder / "globalgamemanagers.assets.json");
            sources["level0"] = ScenePlayHarness::ReadText(folder / (std::string(scene) + ".json"));
            std::string log;
            m_Built = m_Harness.Build(sources, {"TavixEngine.UI.dll", "UiSceneTest.dll", "GameTest.dll"}, log);
            EXPECT_TRUE(m_Built) << log;
            EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
        }
        return m_Harness.Run(R"({"events": [)" + events + R"(]})", screenshotFrame);
    }
    // A tap at a point counted from the bottom, as the replay counts from the top.
    static std::string Tap(int frame, int x, int y) { return ScenePlayHarness::TapEvents(frame, x, kFrameHeight - y); }
    static std::string Quit(int frame) { return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"})"; }
    static void ExpectRgb(const ScenePlayHarness::Frame& frame, int x, int y, std::vector<int> expected, const char* what)
    {
        const std::vector<int> got = frame.RgbFromBottom(x, y);
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(got[c] - expected[c]) <= 4;
        EXPECT_TRUE(near) << what << " at (" << x << ", " << y << "): " << got[0] << " " << got[1] << " " << got[2];
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    bool m_Built = false;
};
} // namespace

TEST_F(DropdownScenePlayer, ATapOpensTheListAboveEverythingWithTheChosenRowMarked)
{
    const ScenePlayHarness::Play open = Play("level0", Tap(kTapFrame, kCaptionX, kCaptionY) + Quit(24), 22);
    ASSERT_EQ(open.status, 0) << open.log;
    ASSERT_EQ(open.frame.width, 640) << open.log;
    const Shown shown = ShownAt(open.log, 22);
    EXPECT_TRUE(shown.list && shown.blocker) << open.log;
    EXPECT_EQ(shown.rows, 3);
    for (int row = 0; row < 3; ++row)
    {
        const int y = kFirstRowY - row * kRowHeight;
        ExpectRgb(open.frame, kRowX + 100, y, {245, 245, 245}, "a row's background above the red panel");
        if (row == 0)
            ExpectRgb(open.frame, kMarkX, y, {0, 255, 0}, "the chosen row's check mark");
        else
            ExpectRgb(open.frame, kMarkX, y, {245, 245, 245}, "no mark on the other rows");
    }
    ExpectRgb(open.frame, kPanelX, kPanelY, {255, 0, 0}, "the panel beside the list is seen through the blocker");
}

TEST_F(DropdownScenePlayer, ChoosingARowChangesTheCaptionRaisesTheValueAndTheListGoesAfterItsFade)
{
    const int hardY = kFirstRowY - 2 * kRowHeight;
    const ScenePlayHarness::Play chosen =
        Play("level0", Tap(kTapFrame, kCaptionX, kCaptionY) + Tap(kChooseFrame, kRowX, hardY) + Quit(44), 42);
    ASSERT_EQ(chosen.status, 0) << chosen.log;
    ASSERT_EQ(chosen.frame.width, 640) << chosen.log;
    // The frame the choice shows in (the replay's frames run a little ahead of the player's count).
    int choiceFrame = kChooseFrame;
    while (choiceFrame < 44 && ShownAt(chosen.log, choiceFrame).caption != "Hard")
        ++choiceFrame;
    const Shown right = ShownAt(chosen.log, choiceFrame);
    ASSERT_EQ(right.caption, "Hard") << chosen.log;
    EXPECT_EQ(ShownAt(chosen.log, choiceFrame - 1).caption, "Easy");
    EXPECT_EQ(right.label, "2");
    EXPECT_FALSE(right.blocker) << "the blocker goes at once";
    EXPECT_TRUE(right.list) << "the list fades out first";
    EXPECT_TRUE(ShownAt(chosen.log, choiceFrame + 3).list) << "still fading after 0.1 s";
    const Shown later = ShownAt(chosen.log, choiceFrame + 5); // 0.15 s is under five frames
    EXPECT_FALSE(later.list);
    EXPECT_EQ(later.index, 2);

    int differing = 0, inked = 0;
    for (int x = 0; x < kBodyWidth; ++x)
        for (int y = 0; y < kBodyHeight; ++y)
        {
            const std::vector<int> caption = chosen.frame.RgbFromBottom(kBodyLeft + x, kCaptionBottom + y);
            const std::vector<int> reference = chosen.frame.RgbFromBottom(kBodyLeft + x, kReferenceBottom + y);
            differing += std::abs(caption[0] - reference[0]) > 8 ? 1 : 0;
            inked += reference[0] < 128 ? 1 : 0;
        }
    EXPECT_GT(inked, 100) << "the reference text is drawn";
    EXPECT_EQ(differing, 0) << "the caption is drawn as a plain text of \"Hard\"";
    ExpectRgb(chosen.frame, kPanelX + 200, kPanelY, {255, 0, 0}, "the list is gone from over the panel");
}

TEST_F(DropdownScenePlayer, ATapOutsideTheListClosesItAndKeepsTheValue)
{
    const ScenePlayHarness::Play outside =
        Play("level0", Tap(kTapFrame, kCaptionX, kCaptionY) + Tap(kChooseFrame, kOutsideX, kOutsideY) + Quit(40), 0);
    ASSERT_EQ(outside.status, 0) << outside.log;
    EXPECT_TRUE(ShownAt(outside.log, kChooseFrame - 1).list) << outside.log;
    const Shown after = ShownAt(outside.log, kChooseFrame + 12);
    EXPECT_FALSE(after.list);
    EXPECT_FALSE(after.blocker);
    EXPECT_EQ(after.caption, "Easy");
    EXPECT_EQ(after.index, 0);
    EXPECT_EQ(after.label, "-") << "no value event";
}

TEST_F(DropdownScenePlayer, TheFactorysControlsAreDrawnAtTheirSizesAndTheButtonClicks)
{
    // The show places each control's bottom-left corner; the built images are white without sprites.
    const ScenePlayHarness::Play shown = Play("factory0", Tap(kTapFrame, 100, 1015) + Quit(20), 18);
    ASSERT_EQ(shown.status, 0) << shown.log;
    ASSERT_EQ(shown.frame.width, 640) << shown.log;
    EXPECT_NE(shown.log.find("factory button clicked"), std::string::npos) << shown.log;
    struct Control
    {
        const char* what;
        int left, bottom, width, height;
        int grey; // white, the panel colour's 0.392 over black, or the tapped button's selected tint
    };
    const Control controls[] = {
        {"button", 20, 1000, 160, 30, 245},   {"input field", 20, 600, 160, 30, 255}, {"dropdown", 20, 500, 160, 30, 255},
        {"scrollbar", 20, 700, 160, 20, 255}, {"scroll view", 300, 600, 200, 200, 100},
    };
    for (const Control& c : controls)
    {
        EXPECT_NEAR(shown.frame.RgbFromBottom(c.left + 2, c.bottom + 2)[0], c.grey, 3) << c.what << " inside its corner";
        EXPECT_LT(shown.frame.RgbFromBottom(c.left - 3, c.bottom + 2)[0], 20) << c.what << " nothing left of it";
        EXPECT_LT(shown.frame.RgbFromBottom(c.left + c.width + 3, c.bottom + 2)[0], 20) << c.what << " nothing right of it";
        EXPECT_LT(shown.frame.RgbFromBottom(c.left + 2, c.bottom + c.height + 3)[0], 20) << c.what << " nothing above it";
    }
    // The slider's track is its middle half; the toggle's box is 20 square at its top left.
    EXPECT_GT(shown.frame.RgbFromBottom(60, 810)[0], 200) << "slider track";
    EXPECT_LT(shown.frame.RgbFromBottom(60, 802)[0], 20) << "below the slider track";
    EXPECT_GT(shown.frame.RgbFromBottom(30, 910)[0], 200) << "toggle box";
}
