#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The input field played in the test player (Tests/Classes/InputFieldScene): an overlay canvas with
// a name field (placeholder "Name", at most 8 characters, capitalised names, a steady caret, its own
// caret on the phone), a plain text "Reference" showing "Blue Riv" at the field's text settings, and a
// text "Bound" that the field's submit event fills through a stored listener. On the phone the
// on-screen keyboard takes the typing. Points are frame pixels from the bottom left.
namespace
{
constexpr int kFrameHeight = 1136;
// The three 400 x 60 rows: the field's text view, the reference and the bound text.
constexpr int kRowLeft = 40, kRowWidth = 400, kRowHeight = 60;
constexpr int kFieldBottom = 800, kReferenceBottom = 650, kBoundBottom = 500;
// Brighter than the background in every channel: drawn glyphs (the texts are white).
constexpr int kInkLevel = 128;

class InputFieldScenePlayer : public testing::Test
{
protected:
    ScenePlayHarness::Play Play(const std::string& events, int screenshotFrame)
    {
        if (!m_Built)
        {
            const std::filesystem::path classes = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path();
            std::string log;
            m_Built = m_Harness.BuildSceneFolder(classes / "InputFieldScene", {"TavixEngine.UI.dll", "UiSceneTest.dll"}, log);
            EXPECT_TRUE(m_Built) << log;
            EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
        }
        return m_Harness.Run(R"({"events": [)" + events + R"({"frame": 60, "type": "quit"}]})", screenshotFrame);
    }
    // A tap on the field's middle (replay y counts from the top).
    static std::string TapField(int frame)
    {
        return ScenePlayHarness::TapEvents(frame, kRowLeft + kRowWidth / 2, kFrameHeight - (kFieldBottom + kRowHeight / 2));
    }
    static std::string Typed(int frame, const char* text)
    {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": "text", "text": ")" + text + R"("},)";
    }
    static std::string Key(int frame, const char* key)
    {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": "key", "key": ")" + key + R"(", "pressed": true},)";
    }
    // The pixels where a row differs from the reference row, and how many pixels of the row are ink.
    struct Comparison
    {
        int differing = 0;
        int leftmost = kRowWidth, rightmost = -1;
        int ink = 0;
    };
    static Comparison CompareRow(const ScenePlayHarness::Frame& frame, int bottom)
    {
        Comparison result;
        for (int y = 0; y < kRowHeight; ++y)
            for (int x = 0; x < kRowWidth; ++x)
            {
                const std::vector<int> got = frame.RgbFromBottom(kRowLeft + x, bottom + y);
                const std::vector<int> reference = frame.RgbFromBottom(kRowLeft + x, kReferenceBottom + y);
                if (got[0] > kInkLevel && got[1] > kInkLevel && got[2] > kInkLevel)
                    ++result.ink;
                if (got != reference)
                {
                    ++result.differing;
                    result.leftmost = std::min(result.leftmost, x);
                    result.rightmost = std::max(result.rightmost, x);
                }
            }
        return result;
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    bool m_Built = false;
};

} // namespace

TEST_F(InputFieldScenePlayer, TypedTextEntersThroughTheRuleAndTheLimitAndReturnSubmitsIt)
{
    const std::string typing = TapField(4) + Typed(10, "blue river");
    // While editing: the field shows the reference's string and, after it, the caret.
    const ScenePlayHarness::Play editing = Play(typing, 14);
    ASSERT_EQ(editing.status, 0) << editing.log;
    ASSERT_EQ(editing.frame.width, 640) << editing.log;
    EXPECT_EQ(editing.log.find("Exception"), std::string::npos) << editing.log;
    const Comparison withCaret = CompareRow(editing.frame, kFieldBottom);
    EXPECT_GT(withCaret.ink, 100) << "the text is drawn";
    EXPECT_GT(withCaret.differing, 0) << "the caret shows";
    EXPECT_LE(withCaret.rightmost - withCaret.leftmost, 2) << "only the caret's column differs";
    EXPECT_GT(withCaret.leftmost, kRowWidth / 4) << "the caret stands after the text";

    // After return: the same string without a caret, and the bound text shows the submitted value.
    const ScenePlayHarness::Play submitted = Play(typing + Key(16, "return"), 22);
    ASSERT_EQ(submitted.status, 0) << submitted.log;
    const Comparison field = CompareRow(submitted.frame, kFieldBottom);
    EXPECT_GT(field.ink, 100);
    EXPECT_EQ(field.differing, 0) << "the field shows \"Blue Riv\" as the plain text does, caret gone";
    EXPECT_EQ(CompareRow(submitted.frame, kBoundBottom).differing, 0) << "the bound text shows the submitted value";
}

TEST_F(InputFieldScenePlayer, EscapeCancelsAndTheFieldShowsItsEarlierText)
{
    const std::string edited = TapField(4) + Typed(10, "blue river") + Key(16, "return") + TapField(24) + Key(30, "backspace") +
                               Key(31, "backspace") + Key(32, "backspace");
    const ScenePlayHarness::Play shortened = Play(edited, 38);
    ASSERT_EQ(shortened.status, 0) << shortened.log;
    EXPECT_GT(CompareRow(shortened.frame, kFieldBottom).rightmost - CompareRow(shortened.frame, kFieldBottom).leftmost, 10)
        << "three letters went while editing";

    const ScenePlayHarness::Play canceled = Play(edited + Key(40, "escape"), 46);
    ASSERT_EQ(canceled.status, 0) << canceled.log;
    EXPECT_EQ(canceled.log.find("Exception"), std::string::npos) << canceled.log;
    EXPECT_EQ(CompareRow(canceled.frame, kFieldBottom).differing, 0) << "the earlier text is back";
    EXPECT_EQ(CompareRow(canceled.frame, kBoundBottom).differing, 0) << "the cancel submitted the restored text";
}
