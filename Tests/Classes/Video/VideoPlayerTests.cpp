#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Tests/Classes/Video/VideoPlayerTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LoopbackHttpServer.h"

// The video player over self-written clips: readiness, the texture path against the clock (frames
// read back from GL), seeks, pause, the end, the failures with their messages, and the reader thread
// going away under it.

namespace
{
// Eight pictures a quarter second apart: picture i is shown from i / 4 s, the clip lasts 2 s.
const MovieClips::ClipSpec kQuarters{MovieClips::EvenStamps(8, 250)};

bool IsColourOf(const std::array<uint8_t, 4>& colour, size_t picture)
{
    return colour == MovieClips::ColorOf(picture);
}
} // namespace

TEST_F(VideoPlayerTest, ALoadBecomesReadyOnTheRunLoopWithSizeAndDuration)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    VideoPlayer player(m_Loop);
    player.setDelegate(&m_Delegate);
    EXPECT_FALSE(player.loadVideo(""));
    ASSERT_TRUE(player.loadVideo(VideoFileURL(Clip("quarters.mkv", kQuarters))));
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.durationSeconds(), 0.0f); // not valid before the item is ready
    EXPECT_FALSE(player.playToTexture());       // nothing plays before it is ready
    for (int i = 0; i < 30 && m_Delegate.calls.empty(); ++i)
        RunTicks(0);
    ASSERT_EQ(m_Delegate.calls, std::vector<std::string>{"ready"});
    EXPECT_TRUE(player.readyToPlay());
    double width = 0, height = 0;
    player.videoSize(width, height);
    EXPECT_EQ(width, MovieClips::kWidth);
    EXPECT_EQ(height, MovieClips::kHeight);
    EXPECT_FLOAT_EQ(player.durationSeconds(), 1.75f); // the last stamp: the file gives no picture length
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.playVideoPlayer());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.setAudioVolume(0.5f));

    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.durationSeconds(), 0.0f);
    EXPECT_FALSE(player.setAudioVolume(0.5f));
    EXPECT_EQ(player.curFrameTexture(), 0u);
}

// Each case: ticks of play, then a pause or seek, then more ticks; the texture must show the first
// picture stamped after the player's clock.
struct ClockCase
{
    const char* name;
    int playTicks;
    enum Action { kNone, kPause, kSeekTo, kSeekToTimestamp } action;
    double argument;
    int afterTicks;
    double expectedClock; // negative: the clip's duration
    int expectedPicture; // -1: no texture
};

TEST_F(VideoPlayerTest, TheTextureShowsTheFirstPictureAfterTheClockThroughPlayPauseAndSeeks)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string url = VideoFileURL(Clip("quarters.mkv", kQuarters));
    const ClockCase cases[] = {
        {"three ticks in", 3, ClockCase::kNone, 0, 0, 3 * kTick, 1},
        {"nine ticks in", 9, ClockCase::kNone, 0, 0, 9 * kTick, 2},
        {"a pause holds clock and picture", 3, ClockCase::kPause, 0, 30, 3 * kTick, 1},
        {"seekTo 1.6 goes to the whole second", 3, ClockCase::kSeekTo, 1.6, 1, 1.0 + kTick, 5},
        {"a seek back reads from there again", 40, ClockCase::kSeekToTimestamp, 0.3, 1, 0.3 + kTick, 2},
        {"a seek past the end leaves no picture", 3, ClockCase::kSeekTo, 10.0, 2, -1.0, -1},
    };
    for (const ClockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Delegate.calls.clear();
        VideoPlayer player(m_Loop);
        player.setDelegate(&m_Delegate);
        Load(player, url);
        ASSERT_TRUE(player.playToTexture());
        uintptr_t texture = player.curFrameTexture();
        EXPECT_EQ(texture, 0u); // the clock has not moved yet
        RunTicks(c.playTicks, [&] { texture = player.curFrameTexture(); });
        if (c.action == ClockCase::kPause)
            player.pause();
        else if (c.action == ClockCase::kSeekTo)
            player.seekTo(static_cast<float>(c.argument));
        else if (c.action == ClockCase::kSeekToTimestamp)
            player.seekToTimestamp(VideoMediaTime::FromSeconds(c.argument, 1000));
        if (c.afterTicks > 0)
            RunTicks(c.afterTicks, [&] { texture = player.curFrameTexture(); });
        EXPECT_NEAR(player.player()->CurrentTime(), c.expectedClock < 0.0 ? player.duration().Seconds() : c.expectedClock, 1e-6);
        if (c.expectedPicture < 0)
        {
            EXPECT_EQ(texture, 0u);
            EXPECT_EQ(m_Delegate.Count("finished"), 1u);
        }
        else
        {
            ASSERT_NE(texture, 0u);
            EXPECT_TRUE(IsColourOf(TextureColour(texture), static_cast<size_t>(c.expectedPicture)));
        }
    }
    EXPECT_TRUE(NoGLError());
}

TEST_F(VideoPlayerTest, WithoutTheClockMovingTheSameTextureIsAnsweredAndTheEndIsAnnouncedOnce)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    VideoPlayer player(m_Loop);
    player.setDelegate(&m_Delegate);
    Load(player, VideoFileURL(Clip("quarters.mkv", kQuarters)));
    ASSERT_TRUE(player.playToTexture());
    RunTicks(3);
    const uintptr_t first = player.curFrameTexture();
    ASSERT_NE(first, 0u);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    // Paused: the clock stands, no sample is read and the picture stays.
    EXPECT_EQ(player.curFrameTexture(), first);
    EXPECT_TRUE(IsColourOf(TextureColour(first), 1));
    player.resume();
    EXPECT_TRUE(player.isPlaying());

    // Played to the end: one end notice, the reader runs dry, and the texture goes.
    uintptr_t last = first;
    RunTicks(80, [&] { last = player.curFrameTexture(); });
    EXPECT_EQ(m_Delegate.Count("finished"), 1u);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(last, 0u);

    player.rewind();
    player.resume();
    RunTicks(3, [&] { last = player.curFrameTexture(); });
    EXPECT_NEAR(player.player()->CurrentTime(), 3 * kTick, 1e-6);
}

TEST_F(VideoPlayerTest, AfterARouteChangeAStoppedTexturePlayerStartsAgain)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    VideoPlayer player(m_Loop);
    Load(player, VideoFileURL(Clip("quarters.mkv", kQuarters)));
    ASSERT_TRUE(player.playToTexture());
    player.pause();
    player.curFrameTexture();
    EXPECT_FALSE(player.isPlaying());
    VideoPlayer::PostAudioRouteChange();
    EXPECT_TRUE(VideoPlayer::AudioRouteChangeSeen());
    player.curFrameTexture();
    EXPECT_TRUE(player.isPlaying());
}

struct FailureCase
{
    const char* name;
    std::string url;
    bool playToTexture;
    const char* message;
    const char* delegateCall;
};

TEST_F(VideoPlayerTest, FailuresPrintTheirCategoryAndReachTheDelegate)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string garbage = m_Folder.File("garbage.mkv");
    std::ofstream(garbage) << "no movie in here";
    const std::string audioOnly = Clip("audio.mkv", {{}, 0.5});
    // A subtitle file opens and has a stream, but nothing to play.
    const std::string subtitles = m_Folder.File("captions.srt");
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    const FailureCase cases[] = {
        {"a file with neither video nor audio", VideoFileURL(subtitles), false, "[prepareAsset]Error: Item cannot be played", "error(none)"},
        {"a file that does not open", VideoFileURL(garbage), false, "[prepareAsset]Error: The file could not be opened.", "error"},
        {"a missing file", VideoFileURL(m_Folder.File("missing.mkv")), false, "[prepareAsset]Error: The file could not be opened.", "error"},
        {"no video track to read", VideoFileURL(audioOnly), true, "[prepareReader]Error: no video track. no video to texture.", "error(none)"},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Delegate.calls.clear();
        ConsoleCapture console;
        VideoPlayer player(m_Loop);
        player.setDelegate(&m_Delegate);
        Load(player, c.url);
        if (c.playToTexture)
        {
            ASSERT_EQ(m_Delegate.calls, std::vector<std::string>{"ready"});
            EXPECT_FALSE(player.playToTexture());
            EXPECT_EQ(player.curFrameTexture(), 0u);
            // The plain path still plays the file.
            EXPECT_TRUE(player.playVideoPlayer());
        }
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        EXPECT_EQ(m_Delegate.Count(c.delegateCall), 1u);
        EXPECT_FALSE(player.isPlaying() && !c.playToTexture);
    }
}

TEST_F(VideoPlayerTest, AnItemWhoseFileGoesBeforeItsStatusSettlesFailsOnce)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string path = Clip("vanishing.mkv", kQuarters);
    VideoPlayer player(m_Loop);
    player.setDelegate(&m_Delegate);
    ConsoleCapture console;
    ASSERT_TRUE(player.loadVideo(VideoFileURL(path)));
    RunTicks(0); // the load is collected and the item made; its status settles on a later pass
    ASSERT_TRUE(m_Delegate.calls.empty());
    ASSERT_EQ(std::remove(path.c_str()), 0);
    for (int i = 0; i < 30 && m_Delegate.calls.empty(); ++i)
        RunTicks(0);
    EXPECT_EQ(m_Delegate.calls, std::vector<std::string>{"error"});
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: The item failed to prepare.")) << console.Text();
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_FALSE(player.playVideoPlayer());
}

TEST_F(VideoPlayerTest, AStreamedUrlPlaysToAViewButNotToATexture)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    std::ifstream file(Clip("quarters.mkv", kQuarters), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string body = bytes.str();
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.headers = {{"Content-Type", "video/x-matroska"}};
        response.body = body;
        return response;
    });
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(server.Url("/quarters.mkv")));
    VideoPlayer player(m_Loop);
    player.setDelegate(&m_Delegate);
    ConsoleCapture console;
    player.loadVideo(server.Url("/quarters.mkv"));
    for (int i = 0; i < 500 && m_Delegate.calls.empty(); ++i)
        RunTicks(0);
    ASSERT_EQ(m_Delegate.calls, std::vector<std::string>{"ready"});
    EXPECT_FALSE(player.playToTexture());
    EXPECT_TRUE(console.Contains("[prepareReader]Error: non-file url. no video to texture."));
    EXPECT_EQ(m_Delegate.Count("error(none)"), 1u);

    VideoPlayerView view;
    ASSERT_TRUE(player.playToView(&view));
    EXPECT_EQ(view.player(), player.player());
    RunTicks(9);
    const MediaPictureRef shown = view.player()->CurrentPicture();
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->time, 0.25); // the last picture at or before 0.3 s
}

TEST_F(VideoPlayerTest, UnloadWhileLoadingOrReadingAndBackwardStampsNeitherHangNorReport)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    const std::string url = VideoFileURL(Clip("quarters.mkv", kQuarters));
    {
        // Pause during the load does nothing; unloading before the load ends drops its completion.
        VideoPlayer player(m_Loop);
        player.setDelegate(&m_Delegate);
        ASSERT_TRUE(player.loadVideo(url));
        player.pause();
        player.unloadPlayer();
        RunTicks(3);
        EXPECT_TRUE(m_Delegate.calls.empty());
    }
    {
        // The reader thread is stopped under a full queue, mid-clip.
        VideoPlayer player(m_Loop);
        Load(player, url);
        ASSERT_TRUE(player.playToTexture());
        RunTicks(2, [&] { player.curFrameTexture(); });
        player.unloadPlayer();
        EXPECT_EQ(player.curFrameTexture(), 0u);
    }
    {
        // Stamps 0, 0.4, 0.2, 0.6: the picture stamped back is skipped, later ones still come.
        const std::string back = VideoFileURL(Clip("back.mkv", {{0, 400, 200, 600, 800}, 0.0, MediaClipWriter::VideoCodec::Compressed}));
        m_Delegate.calls.clear();
        VideoPlayer player(m_Loop);
        player.setDelegate(&m_Delegate);
        Load(player, back);
        ASSERT_TRUE(player.playToTexture());
        uintptr_t texture = 0;
        RunTicks(15, [&] { texture = player.curFrameTexture(); }); // 0.5 s: the 0.6 picture
        ASSERT_NE(texture, 0u);
        const auto colour = TextureColour(texture);
        const auto expected = MovieClips::ColorOf(3);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colour[c], expected[c], 24) << c;
    }
}

TEST(VideoPlayerAspectFill, FillsOnlyWhenTheShapeIsTheScreensWithinARoundingStep)
{
    struct Case
    {
        double w, h, W, H;
        bool fill;
    };
    const Case cases[] = {
        {640, 1136, 320, 568, true},  // exactly the screen's shape
        {1136, 640, 568, 320, true},
        {640, 360, 320, 568, false},  // much wider
        {641, 1136, 320, 568, false}, // wider by more than a rounding step
        {640, 0, 320, 568, false},    // zero height: no division by zero
        {640, 1136, 0, 0, false},     // zero screen
        {640, 1136, 320, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.w, c.h, c.W, c.H), c.fill) << c.w << "x" << c.h << " on " << c.W << "x" << c.H;
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///tmp/a.mkv"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("http://host/a.mkv"));
}
