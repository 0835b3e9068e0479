#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include <string>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/LevelFlowSources.h"

namespace
{
namespace fs = std::filesystem;
using LevelFlowSources::At;

// The start scene (the start loader), the menu (the carousel with five items, three stars, four labels,
// the level-select menu with four pictures for three levels, the chapter button unlocker with four
// buttons, the loading screen) and levels 0 to 2 at build indices 2 to 4
// (Tests/Classes/GameTest/MenuFlowData). The menu's camera maps world x and y to the pixel's. No level
// names the menu's scripts: the road level -> menu also shows that the unused-asset clean-up after a
// level's load keeps the scripts a later scene needs.
constexpr const char* kScenes = R"("scenes": ["Assets/Scenes/Start.tavix", "Assets/Scenes/Menu.tavix", "Assets/Scenes/Level1.tavix", )"
                                R"("Assets/Scenes/Level2.tavix", "Assets/Scenes/Level3.tavix"])";
constexpr int kCentreX = 320;
constexpr int kStarRestY = 900;
constexpr int kStarHiddenY = 1350;

// What the menu's probe logs on a frame.
struct MenuFrame
{
    int frame = -1, ms = -1, level = -1, carouselX = 0, parStarY = 0, stars = 0, overlay = 0;
};

class MenuFlowPlayer : public ::testing::Test
{
public:
    void SetUp() override
    {
        const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "MenuFlowData";
        std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
        std::string& managers = sources["globalgamemanagers"];
        managers.replace(managers.find(LevelFlowSources::kScenes), std::strlen(LevelFlowSources::kScenes), kScenes);
        for (const char* stem : {"globalgamemanagers.assets", "level0", "level1", "level2", "level3", "level4"})
            sources[stem] = ScenePlayHarness::ReadText(data / (std::string(stem) + ".json"));
        std::string log;
        ASSERT_TRUE(m_Harness.Build(sources, {}, log)) << log;
        fs::create_directories(PreferencesFolder());
    }
    fs::path Home() const { return m_Harness.Scratch() / "home"; }
    fs::path PreferencesFolder() const { return Home() / ".local/share/tavix3d/Library/Preferences"; }
    // Plays the build with these preferences stored beforehand (a JSON object, empty for none).
    ScenePlayHarness::Play Play(const std::string& preferences, const std::string& replay, int screenshotFrame = 0)
    {
        ScopedHome scopedHome(Home());
        for (const auto& entry : fs::directory_iterator(PreferencesFolder()))
            fs::remove(entry.path());
        if (!preferences.empty())
            std::ofstream(PreferencesFolder() / PreferencesFile(), std::ios::trunc) << preferences;
        ScenePlayHarness::Play play = m_Harness.Run(replay, screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        return play;
    }
    // The one file the player keeps its preferences in; its name is learnt from a first run.
    std::string PreferencesFile()
    {
        if (m_File.empty())
        {
            ScopedHome scopedHome(Home());
            m_Harness.Run(R"({"events": [{"frame": 40, "type": "quit"}]})");
            for (const auto& entry : fs::directory_iterator(PreferencesFolder()))
                m_File = entry.path().filename().string();
            EXPECT_FALSE(m_File.empty());
        }
        return m_File;
    }
    std::string Stored() const
    {
        for (const auto& entry : fs::directory_iterator(PreferencesFolder()))
            return ScenePlayHarness::ReadText(entry.path());
        return "";
    }
    // Every frame the menu's probe logged, in order.
    static std::vector<MenuFrame> MenuFrames(const std::string& log)
    {
        std::vector<MenuFrame> frames;
        const std::string mark = "menu frame ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + mark.size()))
        {
            MenuFrame read;
            if (std::sscanf(log.c_str() + at + mark.size(), "%d at %d ms: level %d, carousel x %d, par star y %d, stars %d, overlay %d", &read.frame,
                            &read.ms, &read.level, &read.carouselX, &read.parStarY, &read.stars, &read.overlay) == 7)
                frames.push_back(read);
        }
        return frames;
    }
    static MenuFrame FrameOf(const std::string& log, int frame)
    {
        for (const MenuFrame& read : MenuFrames(log))
            if (read.frame == frame)
                return read;
        ADD_FAILURE() << "no menu frame " << frame;
        return {};
    }
    // The last frame the menu had been up for at most ms milliseconds.
    static MenuFrame FrameAt(const std::vector<MenuFrame>& frames, int ms)
    {
        MenuFrame last;
        for (const MenuFrame& read : frames)
            if (read.ms <= ms)
                last = read;
        EXPECT_GE(last.frame, 0) << ms << " ms";
        return last;
    }
    static std::string Swipe(int frame, int fromX, int toX, int y) { return ScenePlayHarness::SwipeEvents(frame, fromX, toX, y); }
    static std::string Quit(int frame) { return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"}]})"; }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    std::string m_File;
};
} // namespace

// A first start goes straight into level 0 with the finish flag cleared and the sound on; a stored
// current level of 3 lands in the menu instead.
TEST_F(MenuFlowPlayer, AFreshStartPlaysTheFirstLevelAndAStoredLevelOpensTheMenu)
{
    const ScenePlayHarness::Play fresh = Play("", R"({"events": [)" + Quit(38));
    const size_t start = At(fresh.log, "scene 0 started");
    EXPECT_LT(start, At(fresh.log, "scene 2 started at frame"));
    EXPECT_EQ(fresh.log.find("scene 1 started"), std::string::npos) << fresh.log;
    const std::string stored = Stored();
    for (const char* entry : {R"("LevelFinished":0)", R"("Sound":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;

    const ScenePlayHarness::Play back = Play(R"({"CurrentLevel": 3})", R"({"events": [)" + Quit(45));
    EXPECT_NE(back.log.find("scene 1 started at frame"), std::string::npos) << back.log;
    EXPECT_EQ(back.log.find("scene 2 started"), std::string::npos) << back.log;
}

// Level 2 unlocked, a stored level past the last picture: the menu opens at level 0; a swipe to the
// left pages to level 1, a second to level 2, a third is refused at the unlocked level; a tap opens
// level 2 (build index 4) through the loading screen, which clears the finish flag.
TEST_F(MenuFlowPlayer, SwipesPageToTheUnlockedLevelsAndATapOpensTheLevel)
{
    const int y = 568;
    const std::string replay = R"({"events": [)" + Swipe(60, 500, 200, y) + Swipe(90, 500, 200, y) + Swipe(120, 500, 200, y) +
                               ScenePlayHarness::TapEvents(150, kCentreX, y) + Quit(200);
    const ScenePlayHarness::Play play = Play(R"({"CurrentLevel": 3, "UnlockedLevel": 2})", replay);
    EXPECT_EQ(FrameOf(play.log, 59).level, 0);
    EXPECT_EQ(FrameOf(play.log, 59).overlay, 0) << "no advance to play";
    // The replay's frames reach the scripts two frames on: the drag's last move in frame 68.
    EXPECT_EQ(FrameOf(play.log, 68).carouselX, kCentreX - 240) << "the carousel follows at 0.8 of the drag";
    EXPECT_EQ(FrameOf(play.log, 68).parStarY, kStarRestY + 450) << "the stars lift at 1.5 of it";
    EXPECT_EQ(FrameOf(play.log, 69).level, 1);
    EXPECT_EQ(FrameOf(play.log, 88).carouselX, kCentreX) << "settled";
    EXPECT_EQ(FrameOf(play.log, 99).level, 2);
    EXPECT_EQ(FrameOf(play.log, 126).carouselX, kCentreX) << "the locked next level: nothing moves";
    EXPECT_EQ(FrameOf(play.log, 140).level, 2);
    const size_t level = At(play.log, "scene 4 started at frame");
    EXPECT_NE(play.log.find("current level key 3, unlocked key 2", level), std::string::npos) << play.log;
    const std::string stored = Stored();
    for (const char* entry : {R"("LevelFinished":0)", R"("CurrentLevel":3)", R"("UnlockedLevel":2)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}

// Back from finishing level 0, the newest: at 0.9 s the stars are shown at rest and fly up, at 1.4 s
// the carousel scrolls for 0.4 s to the previous item's place, its completion pages to level 1 and
// drops the new level's stars (level 1 finished at its par of 3: three stars). The tap in the level
// leaves the pointer where the completion's release measures from (0, 0).
TEST_F(MenuFlowPlayer, AReturnAfterTheNewestLevelPlaysTheAutomaticAdvance)
{
    constexpr int kShotFrame = 180;
    const std::string replay = R"({"events": [)" + ScenePlayHarness::TapEvents(36, kCentreX, 200) + Quit(190);
    const ScenePlayHarness::Play play = Play(R"({"BestMoves2": 3})", replay, kShotFrame);
    const size_t menuAt = At(play.log, "scene 1 started at frame ");
    EXPECT_NE(play.log.find("current level key 0, unlocked key 1", menuAt), std::string::npos) << play.log;
    const std::vector<MenuFrame> frames = MenuFrames(play.log);
    ASSERT_FALSE(frames.empty()) << play.log;
    // Before 0.9 s: level 0 (no record) has had its reveal, which drops no star.
    const MenuFrame waiting = FrameAt(frames, 880);
    EXPECT_EQ(waiting.level, 0);
    EXPECT_EQ(waiting.overlay, 1);
    EXPECT_EQ(waiting.stars, 0);
    EXPECT_EQ(waiting.parStarY, kStarRestY);
    EXPECT_EQ(waiting.carouselX, kCentreX);
    // The dismissal from 0.9 s: shown at the first star's rest, flown up to the waiting height (the
    // first star after its 0.2 s delay, in 0.3 s).
    const MenuFrame flying = FrameAt(frames, 1300);
    EXPECT_GT(flying.parStarY, kStarRestY);
    EXPECT_LT(flying.parStarY, kStarHiddenY);
    EXPECT_EQ(FrameAt(frames, 1380).carouselX, kCentreX) << "no scroll before 1.4 s";
    EXPECT_EQ(FrameAt(frames, 1550).parStarY, kStarHiddenY);
    const MenuFrame scrolling = FrameAt(frames, 1600);
    EXPECT_LT(scrolling.carouselX, kCentreX);
    EXPECT_GT(scrolling.carouselX, kCentreX - 200);
    EXPECT_EQ(scrolling.level, 0);
    EXPECT_EQ(scrolling.overlay, 1);
    // The scroll ends at child 0's former x near 1.8 s; its completion pages and ends the overlay.
    const MenuFrame advanced = FrameAt(frames, 1950);
    EXPECT_EQ(advanced.level, 1);
    EXPECT_EQ(advanced.overlay, 0);
    const MenuFrame shown = FrameAt(frames, 2800);
    EXPECT_EQ(shown.carouselX, kCentreX);
    EXPECT_EQ(shown.parStarY, kStarRestY);
    EXPECT_EQ(shown.stars, 3);
    EXPECT_LT(shown.frame, kShotFrame) << "the screenshot comes later";

    // The three stars in yellow at their rest (x 220, 320, 420; 900 from the bottom), the grey between.
    ASSERT_GT(play.frame.width, 0) << play.log;
    for (int x : {220, 320, 420})
    {
        const uint8_t* star = play.frame.Pixel(x, play.frame.height - 1 - kStarRestY);
        EXPECT_GT(star[0], 200) << x;
        EXPECT_GT(star[1], 170) << x;
        EXPECT_LT(star[2], 60) << x;
    }
    const uint8_t* between = play.frame.Pixel(270, play.frame.height - 1 - kStarRestY);
    EXPECT_LT(between[0], 80);
}
