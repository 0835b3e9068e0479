// A full-screen movie in the real player: a replay starts it over the bundled game, which pauses while
// it plays and runs on once it ends, by its own end or by a tap on the cancel view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Common/MovieClips.h"

namespace
{
namespace fs = std::filesystem;


// The bundled game with a clip of the given pictures (a quarter second each) in its data folder.
ScenePlayHarness::Play PlayWithMovie(size_t pictures, const std::string& events, const std::vector<std::string>& options)
{
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    EXPECT_EQ(MovieClips::Write((harness.Scratch() / "Data" / "intro.mkv").string(), {MovieClips::EvenStamps(pictures, 250)}), "");
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    return harness.Run(R"({"events": [)" + events + "]}", 0, options);
}
} // namespace

TEST(FullScreenMoviePlayer, TheGamePausesUnderTheMovieAndRunsOnAfterItsEnd)
{
    // 90 player loops are only reached when the game runs again after the one-second movie.
    const ScenePlayHarness::Play play = PlayWithMovie(4, R"({"frame": 10, "type": "movie", "text": "intro.mkv", "pressed": false})", {"--frames", "90"});
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("-> movie started 16x8"), std::string::npos) << play.log;
    const size_t finished = play.log.find("-> movie finished, game resumed");
    EXPECT_NE(finished, std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("paused with no event left"), std::string::npos) << play.log;
}

TEST(FullScreenMoviePlayer, ATapOnTheCancelViewEndsTheMovieOnTouchUp)
{
    // A ten-second movie, tapped at frames 20 (down) and 24 (up); the replay quits at frame 60, long
    // before the movie would end by itself.
    const std::string events = R"({"frame": 10, "type": "movie", "text": "intro.mkv", "key": "movie"},
        {"frame": 20, "type": "touchBegan", "finger": 0, "x": 100, "y": 100},
        {"frame": 24, "type": "touchEnded", "finger": 0, "x": 100, "y": 100},
        {"frame": 60, "type": "quit"})";
    const ScenePlayHarness::Play play = PlayWithMovie(40, events, {});
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("-> movie started 16x8"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("-> movie finished, game resumed"), std::string::npos) << play.log;
}
