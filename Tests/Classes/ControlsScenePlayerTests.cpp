#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// Controls played in the test player (Tests/Classes/ControlsScene): "Start", a sliced sprite whose
// stored click listener hides a red panel, and "Locked", the same button made not interactive; a
// slider 0..10 in whole numbers with a red fill and a short blue handle on a 400-pixel track, whose
// stored listener writes its value into a text beside it; two toggles of a group that forbids all off,
// with green marks; a scroll view of 20 rows 60 high in a vertical layout, 300 x 400, springing at its
// edges, with a vertical scrollbar. The sprite is the framed one of the image scene's PNG: green inside
// a red border. Points are frame pixels from the bottom left. The game test's probe logs, at the end of
// every frame, what the frame showed.
namespace
{
constexpr int kFrameHeight = 1136;

struct Color
{
    int r, g, b;
};

// One line of the probe's report.
struct ControlsState
{
    float content = 0, speed = 0, bar = 0, dt = 0;
    bool firstOn = false, secondOn = false;
    float firstMark = 0, secondMark = 0;
    std::string label;
};

Color PixelAt(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* pixel = frame.Pixel(x, frame.height - 1 - y);
    return {pixel[0], pixel[1], pixel[2]};
}

std::map<int, ControlsState> States(const std::string& log)
{
    std::map<int, ControlsState> states;
    const std::string mark = "controls frame ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        ControlsState state;
        char first[8] = {}, second[8] = {}, label[32] = {};
        if (std::sscanf(log.c_str() + at, "controls frame %d: content %f speed %f bar %f dt %f toggles %7s %f %7s %f label '%31[^']'", &frame,
                        &state.content, &state.speed, &state.bar, &state.dt, first, &state.firstMark, second, &state.secondMark,
                        label) == 10)
        {
            state.firstOn = std::string(first) == "True";
            state.secondOn = std::string(second) == "True";
            state.label = label;
            states[frame] = state;
        }
    }
    return states;
}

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
            m_Built = m_Harness.Build(sources, {"TavixEngine.UI.dll", "UiSceneTest.dll", "GameTest.dll"}, log);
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
    static Color At(const ScenePlayHarness::Frame& frame, int x, int y) { return PixelAt(frame, x, y); }
    static void ExpectColour(const ScenePlayHarness::Frame& frame, int x, int y, Color expected, const char* what)
    {
        const Color got = At(frame, x, y);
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
// The value's text and the reference text "8" below it, blocks of the same size.
constexpr int kLabelLeft = 460, kLabelBottom = 595, kReferenceBottom = 535, kLabelWidth = 120, kLabelHeight = 50;
// The toggles' centres, where their marks show.
constexpr int kFirstToggleX = 70, kSecondToggleX = 170, kToggleY = 730;
constexpr int kToggleGrey = 77;
// The scroll view, its rows, its content's hidden height and the scrollbar's track.
constexpr int kViewBottom = 700, kViewTop = 1100, kViewHeight = 400;
constexpr int kRowHeight = 60, kRows = 20, kRowGreenStep = 12;
constexpr float kHiddenHeight = kRowHeight * kRows - kViewHeight;
constexpr int kBarX = 620, kBarGrey = 51;
constexpr float kHandleSize = static_cast<float>(kViewHeight) / (kRowHeight * kRows);
constexpr int kDragX = 450, kDragStep = 40;
constexpr float kMomentumDecay = 0.135f;

// The rubber band a pull past an edge of a view of this size is held to.
float Band(float overshoot, float viewSize)
{
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * (overshoot < 0.0f ? -1.0f : 1.0f);
}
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

    // The slider's stored listener passed the value to the label: the text reads "8" and its pixels are
    // those of the reference text "8".
    EXPECT_EQ(States(play.log).at(14).label, "8") << play.log;
    int lit = 0;
    for (int y = 0; y < kLabelHeight; ++y)
        for (int x = 0; x < kLabelWidth; ++x)
        {
            const Color label = At(play.frame, kLabelLeft + x, kLabelBottom + y);
            const Color reference = At(play.frame, kLabelLeft + x, kReferenceBottom + y);
            lit += label.r > 128;
            ASSERT_TRUE(label.r == reference.r && label.g == reference.g && label.b == reference.b) << "label pixel " << x << ", " << y;
        }
    EXPECT_GT(lit, 20) << "the label draws a glyph";

    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
}

TEST_F(ControlsScenePlayer, TappingTheSecondToggleOfAGroupSwitchesTheFirstOffAndASecondTapKeepsItOn)
{
    const std::string tap = Touch(4, "touchBegan", kSecondToggleX, kToggleY) + Touch(5, "touchEnded", kSecondToggleX, kToggleY);
    const ScenePlayHarness::Play once = Play(tap + Quit(14), 12);
    ASSERT_EQ(once.status, 0) << once.log;
    ASSERT_EQ(once.frame.width, 640) << once.log;
    const std::map<int, ControlsState> states = States(once.log);
    ASSERT_TRUE(states.count(3)) << once.log;
    EXPECT_TRUE(states.at(3).firstOn);
    EXPECT_FLOAT_EQ(states.at(3).firstMark, 1.0f);
    EXPECT_FALSE(states.at(3).secondOn);
    EXPECT_FLOAT_EQ(states.at(3).secondMark, 0.0f) << "an off mark starts hidden";

    // The marks cross-fade in unscaled time, then rest.
    const ControlsState& shown = states.at(12);
    EXPECT_FALSE(shown.firstOn);
    EXPECT_TRUE(shown.secondOn);
    EXPECT_FLOAT_EQ(shown.firstMark, 0.0f);
    EXPECT_FLOAT_EQ(shown.secondMark, 1.0f);
    int fading = 0;
    for (const auto& [frame, state] : states)
        fading += state.firstMark > 0.0f && state.firstMark < 1.0f;
    EXPECT_GE(fading, 1) << "faded, not switched at once";
    ExpectColour(once.frame, kFirstToggleX, kToggleY, {kToggleGrey, kToggleGrey, kToggleGrey}, "the first mark is hidden");
    ExpectColour(once.frame, kSecondToggleX, kToggleY, {0, 255, 0}, "the second mark shows");

    // The group forbids all off: tapping the toggle that is on leaves it on.
    const ScenePlayHarness::Play twice = Play(tap + Touch(14, "touchBegan", kSecondToggleX, kToggleY) +
                                                  Touch(15, "touchEnded", kSecondToggleX, kToggleY) + Quit(24),
                                              22);
    ASSERT_EQ(twice.status, 0) << twice.log;
    ASSERT_EQ(twice.frame.width, 640) << twice.log;
    const ControlsState after = States(twice.log).at(22); // a copy: the map is a temporary
    EXPECT_FALSE(after.firstOn);
    EXPECT_TRUE(after.secondOn);
    EXPECT_FLOAT_EQ(after.secondMark, 1.0f);
    ExpectColour(twice.frame, kSecondToggleX, kToggleY, {0, 255, 0}, "still on");
    ExpectColour(twice.frame, kFirstToggleX, kToggleY, {kToggleGrey, kToggleGrey, kToggleGrey}, "still off");
}

namespace
{
// The row colours the scroll view shows at column x, for content raised by the given amount, and the
// scrollbar's handle at the bar's value: every checked pixel is a few pixels away from an edge.
void ExpectScrolledTo(const ScenePlayHarness::Frame& frame, const ControlsState& state, const char* when)
{
    SCOPED_TRACE(when);
    constexpr float kClear = 2.0f;
    for (int y = kViewBottom + 3; y < kViewTop - 3; y += 7)
    {
        const float fromTop = static_cast<float>(kViewTop) + state.content - (static_cast<float>(y) + 0.5f);
        const float inRow = std::fmod(fromTop, static_cast<float>(kRowHeight));
        if (fromTop < 0.0f || inRow < kClear || inRow > kRowHeight - kClear)
            continue;
        const int row = static_cast<int>(fromTop / kRowHeight);
        const int green = row * kRowGreenStep;
        const Color expected = row % 2 == 0 ? Color{255, green, 0} : Color{0, green, 255};
        const Color got = PixelAt(frame, kDragX, y);
        EXPECT_TRUE(std::abs(got.r - expected.r) <= 3 && std::abs(got.g - expected.g) <= 3 && std::abs(got.b - expected.b) <= 3)
            << "row " << row << " at y " << y << ": " << got.r << " " << got.g << " " << got.b;
    }
    if (state.content < 0.0f || state.content > kHiddenHeight)
        return; // past an edge the handle shrinks by the overshoot
    EXPECT_NEAR(state.bar, 1.0f - state.content / kHiddenHeight, 1e-3f) << "the bar's value follows the content";
    // A track growing up: the handle's bottom edge rises with the value over the track less the handle.
    const float handleBottom = kViewBottom + state.bar * (1.0f - kHandleSize) * kViewHeight;
    const float handleTop = handleBottom + kHandleSize * kViewHeight;
    const Color inside = PixelAt(frame, kBarX, static_cast<int>((handleBottom + handleTop) / 2.0f));
    EXPECT_EQ(inside.r, 255) << "the handle at " << handleBottom;
    if (handleBottom - 3.0f > kViewBottom)
    {
        EXPECT_EQ(PixelAt(frame, kBarX, static_cast<int>(handleBottom - 3.0f)).r, kBarGrey) << "the track below the handle";
    }
    if (handleTop + 3.0f < kViewTop)
    {
        EXPECT_EQ(PixelAt(frame, kBarX, static_cast<int>(handleTop + 3.0f)).r, kBarGrey) << "the track above the handle";
    }
}
} // namespace

TEST_F(ControlsScenePlayer, AFastDragScrollsTheViewAndTheReleaseGlidesOnSlowingEachFrame)
{
    // Four steps up, then the release: the first step passes the drag threshold and starts the drag.
    std::string events = Touch(4, "touchBegan", kDragX, 800);
    for (int step = 1; step <= 4; ++step)
        events += Touch(4 + step, "touchMoved", kDragX, 800 + kDragStep * step);
    events += Touch(9, "touchEnded", kDragX, 800 + kDragStep * 4) + Quit(50);
    std::map<int, ControlsState> states;
    for (int shot : {12, 30})
    {
        const ScenePlayHarness::Play play = Play(events, shot);
        ASSERT_EQ(play.status, 0) << play.log;
        ASSERT_EQ(play.frame.width, 640) << play.log;
        states = States(play.log);
        ASSERT_TRUE(states.count(shot)) << play.log;
        ExpectScrolledTo(play.frame, states.at(shot), shot == 12 ? "just after the release" : "a second later");
    }

    // While dragged the content follows the pointer step for step (the first step started the drag).
    std::vector<float> followed;
    for (const auto& [frame, state] : states)
        if (state.content > 0.0f && state.content < kDragStep * 3 + 0.5f && (followed.empty() || state.content != followed.back()))
            followed.push_back(state.content);
    ASSERT_EQ(followed.size(), 3u);
    for (size_t i = 0; i < followed.size(); ++i)
        EXPECT_NEAR(followed[i], kDragStep * (i + 1.0f), 1e-3f);
    std::vector<float> glide;
    float previous = 0.0f;
    for (const auto& [frame, state] : states)
    {
        if (state.content > kDragStep * 3 + 0.5f)
            glide.push_back(state.content - previous);
        previous = state.content;
    }
    ASSERT_GT(glide.size(), 30u) << "still moving a second after the release";
    // Each frame's step is the last one slowed by the decay raised to the frame time.
    const float perFrame = std::pow(kMomentumDecay, states.rbegin()->second.dt);
    for (size_t i = 1; i < glide.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(glide[i], 0.0f);
        EXPECT_NEAR(glide[i] / glide[i - 1], perFrame, 1e-3f);
    }
    EXPECT_LT(states.rbegin()->second.content, kHiddenHeight) << "the glide ends before the bottom";
}

TEST_F(ControlsScenePlayer, APullPastTheTopIsHeldBackByTheRubberBandAndSpringsBackToTheEdge)
{
    // Five steps down from the top: the first starts the drag, four pull the content past its top edge.
    std::string events = Touch(4, "touchBegan", kDragX, 1000);
    for (int step = 1; step <= 5; ++step)
        events += Touch(4 + step, "touchMoved", kDragX, 1000 - kDragStep * step);
    events += Touch(10, "touchEnded", kDragX, 1000 - kDragStep * 5) + Quit(50);
    const ScenePlayHarness::Play pulled = Play(events, 10);
    ASSERT_EQ(pulled.status, 0) << pulled.log;
    ASSERT_EQ(pulled.frame.width, 640) << pulled.log;
    const std::map<int, ControlsState> states = States(pulled.log);
    ASSERT_TRUE(states.count(45)) << pulled.log;

    float deepest = 0.0f;
    for (const auto& [frame, state] : states)
        deepest = std::min(deepest, state.content);
    EXPECT_NEAR(deepest, Band(-4.0f * kDragStep, kViewHeight), 0.01f) << "a 160-pixel pull held to the band";
    ExpectScrolledTo(pulled.frame, states.at(10), "pulled");
    ExpectColour(pulled.frame, kDragX, kViewTop - 3, {0, 0, 77}, "the view's background above the content");

    // Released, it climbs back without passing the edge and comes to rest there.
    bool released = false;
    float previous = deepest;
    for (const auto& [frame, state] : states)
    {
        if (state.content == deepest)
            released = true;
        if (!released)
            continue;
        EXPECT_GE(state.content, previous - 1e-4f) << "frame " << frame;
        EXPECT_LE(state.content, 0.0f) << "frame " << frame;
        previous = state.content;
    }
    EXPECT_GT(states.at(45).content, -0.05f);
    const ScenePlayHarness::Play rested = Play(events, 44);
    ASSERT_EQ(rested.status, 0) << rested.log;
    ASSERT_EQ(rested.frame.width, 640) << rested.log;
    ExpectScrolledTo(rested.frame, States(rested.log).at(44), "sprung back");
    ExpectColour(rested.frame, kDragX, kViewTop - 1, {255, 0, 0}, "the first row reaches the view's top");
    EXPECT_EQ(rested.log.find("Exception"), std::string::npos) << rested.log;
}
