#include <gtest/gtest.h>

#include "Classes/FullScreenMovie.h"
#include "Tests/Classes/Video/VideoPlayerTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

// Full-screen playback over the game on the GLES display: the game paused while it plays and resumed
// once at the end, whatever ends it (the movie's end, a tap on the cancel view, the dismissal, a
// stop function, a failure); the picture drawn over the window with its scaling.

namespace
{
// The top-most controller: records what is shown on it.
struct RecordingController : ShellPresentingViewController
{
    // Borrowed, not owned: it points at the playback's view only between a present and a
    // dismissal, and is null otherwise.
    const ShellModalView* shown = nullptr;
    int presents = 0;
    int dismissals = 0;
    void PresentViewController(ShellModalView& view, bool) override
    {
        shown = &view;
        ++presents;
    }
    // Clears the pointer as well as counting, so a test can tell "taken down" from "never shown".
    void DismissViewController(bool) override
    {
        shown = nullptr;
        ++dismissals;
    }
    // Answers from the same pointer, so a test that sets it to null imitates a view already taken
    // down by someone else.
    const ShellModalView* PresentedViewController() const override { return shown; }
};

// Half of 255 is 127.5, which the pixel checks expect as 128 within their tolerance.
const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
// Four pictures a quarter second apart: a one-second clip.
const MovieClips::ClipSpec kShort{MovieClips::EvenStamps(4, 250)};

// Every host callback captures this object, so the host may stay installed only while the fixture
// lives.
class FullScreenMovieTest : public VideoPlayerTest
{
protected:
    void SetUp() override
    {
        VideoPlayerTest::SetUp();
        FullScreenMovieHost host;
        host.loop = &m_Loop;
        // Keeps each call in order instead of just the last state. A list of {1, 0} therefore
        // proves one pause and one resume, where a second resume would show as {1, 0, 0}.
        host.pause = [this](int pause) {
            m_Pauses.push_back(pause);
            m_Paused = pause != 0;
        };
        // Reads back what the pause callback stored, so the playback code sees the effect of its
        // own call as it would in a real game.
        host.isPaused = [this] { return m_Paused; };
        host.rootBounds = [](double& width, double& height) {
            width = kScreenWidth;
            height = kScreenHeight;
        };
        host.topMost = [this]() -> ShellPresentingViewController* { return &m_TopMost; };
        SetFullScreenMovieHost(host);
    }
    void TearDown() override
    {
        // A test may end with a movie still running, as the audio route test does. Both kinds are
        // finished, and their releases run, while the host and its loop are still in place.
        FinishCurrentAVKitPlayback();
        FinishCurrentMoviePlayback();
        RunTicks(0); // the deferred releases
        // Replaces the callbacks that capture this fixture before it is destroyed.
        SetFullScreenMovieHost(FullScreenMovieHost{});
        VideoPlayerTest::TearDown();
    }

    // True means the playback was started, not that the movie can play: a missing file also gives
    // true, and its failure shows up on later ticks.
    bool Play(FullScreenMovieKind kind, const std::string& path, int64_t scaling, bool cancelOnTouch)
    {
        return ShellPlayFullScreenMovie(kind, path, kGrey, false, scaling, cancelOnTouch);
    }

    std::vector<int> m_Pauses;
    bool m_Paused = false;
    RecordingController m_TopMost;
};

using Kind = FullScreenMovieKind;
} // namespace

TEST_F(FullScreenMovieTest, APlayerViewControllerPlaybackPausesTheGameDrawsTheMovieAndResumesOnceAtItsEnd)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, -1, -1);
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    ConsoleCapture console;
    ASSERT_TRUE(Play(Kind::kPlayerViewController, Clip("short.mkv", kShort), kMovieScalingModeAspectFit, false));
    // No tick has run yet, so the game is paused inside the call itself, before there is anything
    // to show.
    EXPECT_EQ(m_Pauses, std::vector<int>{1});
    EXPECT_EQ(m_TopMost.presents, 0); // started on the next pass, shown once ready
    ASSERT_TRUE(RunUntil([this] { return m_TopMost.presents != 0; }));
    EXPECT_EQ(m_TopMost.presents, 1);
    EXPECT_EQ(m_TopMost.shown->name, "AVPlayerViewController");
    AVKitVideoPlayback* playback = CurrentAVKitPlayback();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->videoPlayer()->isPlaying());

    // 16 x 8 fitted into 64 x 96: a 64 x 32 band in the middle, the background above and below.
    ASSERT_TRUE(DrawShownMoviePresentation());
    // The band covers rows 32 to 63, so row 48 lies in the picture while rows 90 and 5 lie in the
    // background.
    EXPECT_TRUE(Near(Screen(32, 48), Pixel{255, 0, 0, 255})) << "picture 0 is red";
    EXPECT_TRUE(Near(Screen(32, 90), Pixel{128, 128, 128, 255}));
    EXPECT_TRUE(Near(Screen(32, 5), Pixel{128, 128, 128, 255}));
    // Nine ticks for 0.3 s make a tick one thirtieth of a second. Pictures change every 0.25 s, so
    // this lands in the second one.
    RunTicks(9); // 0.3 s on: picture 1
    ASSERT_TRUE(DrawShownMoviePresentation());
    EXPECT_TRUE(Near(Screen(32, 48), Pixel{0, 255, 0, 255})) << "picture 1 is green";

    // Another second takes the total to at least 1.3 s, past the end of the one-second clip.
    RunTicks(30);
    EXPECT_EQ(CurrentAVKitPlayback(), nullptr);
    EXPECT_EQ(m_TopMost.dismissals, 1);
    EXPECT_EQ(m_Pauses, (std::vector<int>{1, 0}));
    EXPECT_EQ(MoviePresentation::Shown(), nullptr);
    // With nothing shown, the draw call reports false.
    EXPECT_FALSE(DrawShownMoviePresentation());
    EXPECT_TRUE(console.Contains("-> movie started 16x8"));
    EXPECT_EQ(console.Count("-> movie finished"), 1u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(FullScreenMovieTest, ThePlayerViewControllerTurnsOnlyAsTheRootControllerAllows)
{
    const int portraitOnly = InterfaceOrientationBit(kPortrait);
    // Starts from a copy of the installed host, so the fixture's other callbacks stay in force
    // when it is set again.
    FullScreenMovieHost host = GetFullScreenMovieHost();
    host.rootSupportedOrientations = [&] { return portraitOnly; };
    SetFullScreenMovieHost(host);
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported()); // the set-up installs the answer
    MoviePlayerViewController controller;
    EXPECT_EQ(controller.supportedInterfaceOrientations(), portraitOnly);
    host.rootSupportedOrientations = [] { return kInterfaceOrientationMaskAll; };
    SetFullScreenMovieHost(host);
    // The controller was made before the change, so it must ask the host on each call and not keep
    // its first answer.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), kInterfaceOrientationMaskAll);
}

TEST_F(FullScreenMovieTest, ThePictureIsDrawnTheRightWayUpAndFillsUnderAspectFill)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, -1, -1);
    MovieClips::ClipSpec halves = kShort;
    halves.lowerHalfNext = true; // picture 0: red above, green below
    ASSERT_TRUE(Play(Kind::kPlayerViewController, Clip("halves.mkv", halves), kMovieScalingModeAspectFill, false));
    ASSERT_TRUE(RunUntil([] { return MoviePresentation::Shown() != nullptr; }));
    ASSERT_TRUE(DrawShownMoviePresentation());
    // Filled: the 16 x 8 picture is 192 x 96 on the 64 x 96 screen, its halves the screen's halves
    // (the screen's rows count from the bottom).
    EXPECT_TRUE(Near(Screen(32, 80), Pixel{255, 0, 0, 255})) << "the upper half is red";
    EXPECT_TRUE(Near(Screen(32, 15), Pixel{0, 255, 0, 255})) << "the lower half is green";
    // The filled picture spans columns -64 to 127, so both screen edges lie inside it. Row 48 is
    // where the halves meet, so the edges are compared with each other and not with a fixed
    // colour.
    EXPECT_TRUE(Near(Screen(0, 48), Screen(63, 48)));
}

TEST_F(FullScreenMovieTest, EveryWayOfEndingAPlaybackResumesTheGameOnce)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string clip = Clip("short.mkv", kShort);
    // One way of ending a playback: which player to start, and the action to run once its picture
    // is shown.
    struct Ending
    {
        const char* name;
        Kind kind;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"a tap ends on touch-up, not touch-down", Kind::kPlayerViewController,
         [] {
             // A failed ASSERT inside a lambda leaves only the lambda; the loop's checks after it
             // still run.
             CancelOnTouchView* view = CancelOnTouchView::TopInWindow();
             ASSERT_NE(view, nullptr);
             view->Touch(CancelOnTouchView::Phase::kBegan);
             view->Touch(CancelOnTouchView::Phase::kMoved);
             // The playback must survive the first two phases, otherwise the touch-up below would
             // prove nothing.
             ASSERT_NE(CurrentAVKitPlayback(), nullptr);
             view->Touch(CancelOnTouchView::Phase::kEnded);
         }},
        {"the system's dismissal", Kind::kPlayerViewController,
         [this] {
             AVKitVideoPlayback* playback = CurrentAVKitPlayback();
             const ShellModalView* shown = m_TopMost.shown;
             m_TopMost.shown = nullptr; // the system took it down
             // Asking for the dismissal animation is how the playback learns that it was taken
             // down. Null means it offers no animation of its own, yet the call must still end it.
             EXPECT_EQ(playback->animationControllerForDismissedController(shown), nullptr);
         }},
        {"a tap gesture's end", Kind::kPlayerViewController,
         [] {
             // State 1 must leave the playback running; state 3 is the one that ends it.
             CurrentAVKitPlayback()->handleTap(1);
             ASSERT_NE(CurrentAVKitPlayback(), nullptr);
             CurrentAVKitPlayback()->handleTap(3);
         }},
        {"the stop function sent twice", Kind::kPlayerViewController,
         [] {
             // The second call finds the playback already ended and must not resume the game
             // again.
             FinishCurrentAVKitPlayback();
             FinishCurrentAVKitPlayback();
         }},
        {"the movie player's tap", Kind::kMoviePlayer, [] { CancelOnTouchView::TopInWindow()->Touch(CancelOnTouchView::Phase::kEnded); }},
        {"the movie player's stop function twice", Kind::kMoviePlayer,
         [] {
             FinishCurrentMoviePlayback();
             FinishCurrentMoviePlayback();
         }},
    };
    for (const Ending& ending : endings)
    {
        SCOPED_TRACE(ending.name);
        m_Pauses.clear();
        // Cancelling on touch is on for every ending, so the check below that no cancel view
        // remains applies to the endings without a tap too.
        ASSERT_TRUE(Play(ending.kind, clip, kMovieScalingModeAspectFit, true));
        ASSERT_TRUE(RunUntil([] { return MoviePresentation::Shown() != nullptr; }));
        // Either kind may be playing, depending on the row.
        ASSERT_TRUE(CurrentAVKitPlayback() != nullptr || CurrentMoviePlayback() != nullptr);
        ending.end();
        RunTicks(1);
        EXPECT_EQ(CurrentAVKitPlayback(), nullptr);
        EXPECT_EQ(CurrentMoviePlayback(), nullptr);
        EXPECT_EQ(CancelOnTouchView::TopInWindow(), nullptr);
        EXPECT_EQ(m_Pauses, (std::vector<int>{1, 0}));
        EXPECT_EQ(m_TopMost.shown, nullptr);
    }
}

TEST_F(FullScreenMovieTest, MoviesThatCannotPlayEndAtOnceAndTheGameResumes)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string audioOnly = Clip("audio.mkv", {{}, 0.5});
    struct Failure
    {
        const char* name;
        Kind kind;
        std::string path;
    };
    const Failure failures[] = {
        {"no movie can be made of the URL", Kind::kMoviePlayer, ""},
        {"a missing file", Kind::kMoviePlayer, m_Folder.File("missing.mkv")},
        {"a missing file, player view controller", Kind::kPlayerViewController, m_Folder.File("missing.mkv")},
        {"no URL, player view controller", Kind::kPlayerViewController, ""},
    };
    for (const Failure& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        m_Pauses.clear();
        ConsoleCapture console;
        // Even these movies start successfully and pause the game; the failure then has to undo
        // the pause within the next three ticks.
        ASSERT_TRUE(Play(failure.kind, failure.path.empty() ? std::string() : failure.path, kMovieScalingModeAspectFit, false));
        RunTicks(3);
        EXPECT_EQ(CurrentAVKitPlayback(), nullptr);
        EXPECT_EQ(CurrentMoviePlayback(), nullptr);
        EXPECT_EQ(m_Pauses, (std::vector<int>{1, 0}));
    }
    // A file with sound only plays to its end (sound is a media type), then the game resumes.
    m_Pauses.clear();
    ASSERT_TRUE(Play(Kind::kMoviePlayer, audioOnly, kMovieScalingModeAspectFit, false));
    // Four ticks are about 0.13 s, when the sound must still be playing; after 24 ticks, 0.8 s, it
    // must have ended.
    RunTicks(4);
    EXPECT_NE(CurrentMoviePlayback(), nullptr) << "sound is a media type: it plays";
    RunTicks(20);
    EXPECT_EQ(CurrentMoviePlayback(), nullptr);
    EXPECT_EQ(m_Pauses, (std::vector<int>{1, 0}));
}

TEST_F(FullScreenMovieTest, AMovieOfTheScreensShapeFillsItEvenWhenFitWasAsked)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    MovieClips::ClipSpec screenShaped = kShort;
    // 32 x 48 has the 2:3 shape of the 64 x 96 screen, so fit and fill would give the same
    // rectangle and the playback is expected to switch to fill.
    screenShaped.width = 32;
    screenShaped.height = 48;
    const std::string clip = Clip("shaped.mkv", screenShaped);
    ASSERT_TRUE(Play(Kind::kPlayerViewController, clip, kMovieScalingModeAspectFit, false));
    ASSERT_TRUE(RunUntil([this] { return m_TopMost.shown != nullptr; }));
    ASSERT_NE(CurrentAVKitPlayback(), nullptr);
    EXPECT_EQ(CurrentAVKitPlayback()->videoGravity(), kMovieGravityResizeAspectFill);
    // Ends the first playback so that the next part starts with no movie current.
    FinishCurrentAVKitPlayback();

    ASSERT_TRUE(Play(Kind::kMoviePlayer, clip, kMovieScalingModeAspectFit, false));
    RunTicks(4);
    ASSERT_NE(CurrentMoviePlayback(), nullptr);
    EXPECT_EQ(CurrentMoviePlayback()->scalingMode(), kMovieScalingModeAspectFill);
    FinishCurrentMoviePlayback();

    // A wider movie keeps the fit it asked for.
    ASSERT_TRUE(Play(Kind::kMoviePlayer, Clip("wide.mkv", kShort), kMovieScalingModeAspectFit, false));
    // At 16 x 8 the shape differs from the screen's, so filling would cut off the sides.
    RunTicks(4);
    ASSERT_NE(CurrentMoviePlayback(), nullptr);
    EXPECT_EQ(CurrentMoviePlayback()->scalingMode(), kMovieScalingModeAspectFit);
}

TEST(MovieDestinationRect, FitFillAndStretchAreCentred)
{
    struct Case
    {
        MovieScaling scaling;
        MovieRect expected;
    };
    // Fit scales by the smaller of 64 / 16 = 4 and 96 / 8 = 12, fill by the larger. The difference
    // is split evenly: fit starts at y = (96 - 32) / 2 = 32, fill at x = (64 - 192) / 2 = -64.
    const Case cases[] = {
        {MovieScaling::kAspectFit, {0, 32, 64, 32}},
        {MovieScaling::kAspectFill, {-64, 0, 192, 96}},
        {MovieScaling::kStretch, {0, 0, 64, 96}},
    };
    for (const Case& c : cases)
    {
        const MovieRect rect = MovieDestinationRect(16, 8, 64, 96, c.scaling);
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
    }
    EXPECT_EQ(MovieScalingOfGravity(kMovieGravityResizeAspectFill), MovieScaling::kAspectFill);
    // A gravity name that isn't recognised falls back to fit.
    EXPECT_EQ(MovieScalingOfGravity("unknown"), MovieScaling::kAspectFit);
}

TEST_F(FullScreenMovieTest, AnAudioRouteChangeTellsTheMoviePlayerToPlay)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    ASSERT_TRUE(Play(Kind::kMoviePlayer, Clip("short.mkv", kShort), kMovieScalingModeAspectFit, false));
    // The playback can exist before its player does, so each pointer is tested before the next is
    // followed.
    ASSERT_TRUE(RunUntil([] { return CurrentMoviePlayback() != nullptr && CurrentMoviePlayback()->moviePlayer() != nullptr &&
                                     CurrentMoviePlayback()->moviePlayer()->Player().isPlaying(); }));
    VideoPlayer& player = CurrentMoviePlayback()->moviePlayer()->Player();
    player.pause(); // a route change pauses the system's player
    EXPECT_FALSE(player.isPlaying());
    // The call names no player and no tick follows it, so it must find the paused one and restart
    // it before returning.
    VideoPlayer::PostAudioRouteChange();
    EXPECT_TRUE(player.isPlaying());
}
