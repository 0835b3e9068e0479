#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "Platform/Shell/ShellJson.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/CapturedAudio.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/PlayThroughReplay.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelSolver.h"

namespace
{
namespace fs = std::filesystem;

// A capture frame may fall a player frame before or after the frame that played it, and the mixer
// starts a sound at its next block (1024 of the capture's frames, under a player frame at 48 kHz).
constexpr int kFrameSlack = 2;
// The goal sound rings for over a second; the level finishes two seconds after the goal is reached.
constexpr double kGoalRingSeconds = 1.0;
constexpr double kGoalQuietFrom = 1.5;
constexpr double kGoalQuietTo = 2.0;
// The game's sounds peak at 0.6 (Tools/Sounds/make_sounds.py); the sources play them at volume 1,
// alike wherever the camera stands.
constexpr float kSoundPeak = 0.6f;
// A later level opens from the menu the start loader shows, by a tap on its carousel's centre.
constexpr int kMenuTapFrame = 60;

int Frames(double seconds)
{
    return int(seconds / LevelReplay::kFrameSeconds);
}

// Whether any sample of each player frame of the capture (30 a second) sounds.
std::vector<bool> SoundingPerPlayerFrame(const CapturedAudio& audio)
{
    const size_t perFrame = size_t(audio.rate * LevelReplay::kFrameSeconds + 0.5);
    std::vector<bool> sounding(perFrame > 0 ? audio.Frames() / perFrame : 0, false);
    for (size_t frame = 0; frame < sounding.size() * perFrame; ++frame)
        sounding[frame / perFrame] = sounding[frame / perFrame] || audio.Sounding(frame);
    return sounding;
}

// Whether every player frame in [from, to] sounds (true) or none does (false).
bool AllAre(const std::vector<bool>& sounding, int from, int to, bool value)
{
    for (int f = std::max(from, 0); f <= to && f < int(sounding.size()); ++f)
    {
        if (sounding[size_t(f)] != value)
            return false;
    }
    return from <= to && to < int(sounding.size());
}

bool AnyIn(const std::vector<bool>& sounding, int from, int to)
{
    return !AllAre(sounding, from, to, false);
}

// The loudest sample of the player frames [from, to].
float PeakIn(const CapturedAudio& audio, int from, int to)
{
    const double perFrame = audio.rate * LevelReplay::kFrameSeconds;
    float peak = 0.0f;
    for (size_t i = size_t(std::max(from, 0) * perFrame) * size_t(audio.channels); i < size_t((to + 1) * perFrame) * size_t(audio.channels) && i < audio.samples.size(); ++i)
        peak = std::max(peak, std::fabs(audio.samples[i]));
    return peak;
}

struct Captured
{
    LevelReplay::Replay replay;
    CapturedAudio audio;
    std::vector<bool> sounding;
};

// A bundled level's solution played in the built game with these preferences stored (a JSON object,
// empty for none), its mixed audio captured: level 0 from a first start, a later one from the menu,
// where the carousel's tap that opens it may follow other touches.
Captured PlayCaptured(int index, const std::string& preferences, const std::vector<LevelReplay::Event>& onTheMenu = {},
                      int menuTapFrame = kMenuTapFrame)
{
    Captured captured;
    const LevelSource::Level level = BundledLevel(index);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    EXPECT_EQ(solved.status, LevelSolver::Status::Solvable);
    const int start = index == 0 ? PlayThroughReplay::FirstLevelStart() : PlayThroughReplay::StartAfterMenuTap(menuTapFrame);
    std::string error;
    EXPECT_TRUE(LevelReplay::Write(level, solved.solution, start, captured.replay, error)) << error;
    LevelReplay::Replay played = captured.replay;
    if (index > 0)
    {
        LevelReplay::Replay menu;
        menu.events = onTheMenu;
        PlayThroughReplay::CarouselTap(menu, menuTapFrame);
        played.events.insert(played.events.begin(), menu.events.begin(), menu.events.end());
    }

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path stored = home / ".local/share/tavix3d/Library/Preferences";
    fs::create_directories(stored);
    if (!preferences.empty())
        std::ofstream(stored / "com.tavix.puzzle.json") << preferences;
    ScopedHome scopedHome(home);
    const fs::path capture = harness.Scratch() / "mixed.wav";
    const ScenePlayHarness::Play play = harness.Run(LevelReplay::Json(played), 0, {"--audio-capture", capture.string()});
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    EXPECT_NE(play.log.find("\n" + std::to_string(index + 1) + "\n"), std::string::npos) << "the level finished\n" << play.log;
    captured.audio = ReadCapture(capture);
    captured.sounding = SoundingPerPlayerFrame(captured.audio);
    EXPECT_GE(int(captured.sounding.size()), captured.replay.quitFrame - kFrameSlack) << play.log;
    return captured;
}
} // namespace

// Every audio source of every scene the level tool writes names its clip, whose sound the build
// holds, and waits for the script that plays it rather than sounding as its scene loads; a scene
// holds one clip a sound, however many sources play it.
TEST(GameSounds, EverySourceOfTheGeneratedScenesHasAClipItsScriptStarts)
{
    const fs::path generated = fs::path(TAVIX_BUILT_DATA).parent_path() / "Levels";
    size_t sources = 0;
    for (const auto& entry : fs::directory_iterator(generated))
    {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ShellJsonDocument scene;
        scene.Parse(ScenePlayHarness::ReadText(entry.path()).c_str());
        ASSERT_FALSE(scene.HasParseError());
        if (!scene.IsObject() || !scene.HasMember("objects"))
            continue;
        std::map<int, const rapidjson::Value*> byId;
        std::set<std::string> clipSounds;
        for (const auto& object : scene["objects"].GetArray())
        {
            byId[object["id"].GetInt()] = &object;
            if (object["class"] == "AudioClip")
            {
                EXPECT_TRUE(clipSounds.insert(object["sound"].GetString()).second) << "one clip a sound: " << object["sound"].GetString();
            }
        }
        for (const auto& [id, object] : byId)
        {
            if ((*object)["class"] != "AudioSource")
                continue;
            ++sources;
            SCOPED_TRACE("source " + std::to_string(id));
            const rapidjson::Value& fields = (*object)["fields"];
            ASSERT_TRUE(fields.HasMember("m_audioClip"));
            const auto clip = byId.find(fields["m_audioClip"]["ref"].GetInt());
            ASSERT_NE(clip, byId.end());
            EXPECT_EQ((*clip->second)["class"], "AudioClip");
            ASSERT_TRUE(clip->second->HasMember("sound"));
            EXPECT_TRUE(fs::is_regular_file(generated / (*clip->second)["sound"].GetString())) << (*clip->second)["sound"].GetString();
            ASSERT_TRUE(fields.HasMember("m_PlayOnAwake"));
            EXPECT_FALSE(fields["m_PlayOnAwake"].GetBool());
        }
    }
    EXPECT_GT(sources, 0u);
}

// Level 0 from a fresh start, its solution tapped, captured as the player mixes it. With the sound on
// (stored or the start's default) each tap's step sounds from its frame at the sound's own loudness,
// the goal rings from the finishing step, and between them, before the first tap and after the
// goal's ring it is silent; with the sound off the whole run is silent.
TEST(GameSoundsPlayer, LevelZeroSoundsAtItsTapsAndFinishWithTheSoundOnAndNeverWithItOff)
{
    const struct
    {
        const char* what;
        const char* preferences;
        bool heard;
    } cases[] = {
        {"sound on by default", "", true},
        {"sound on", R"({"Sound": 1})", true},
        {"sound off", R"({"Sound": 0})", false},
    };
    size_t frames = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Captured run = PlayCaptured(0, c.preferences);
        ASSERT_EQ(run.replay.stepFrames.size(), 2u);
        ASSERT_GT(run.audio.rate, 0);
        frames = frames == 0 ? run.audio.Frames() : frames;
        EXPECT_EQ(run.audio.Frames(), frames) << "every run mixes as long";
        const std::vector<bool>& sounding = run.sounding;
        if (!c.heard)
        {
            EXPECT_TRUE(AllAre(sounding, 0, int(sounding.size()) - 1, false));
            continue;
        }
        const int first = run.replay.stepFrames[0], last = run.replay.stepFrames[1];
        EXPECT_TRUE(AllAre(sounding, 0, first - kFrameSlack, false)) << "nothing sounds before the first tap";
        for (int step : {first, last})
        {
            EXPECT_TRUE(AnyIn(sounding, step - kFrameSlack, step + kFrameSlack)) << "the step of the tap at frame " << step;
            EXPECT_NEAR(PeakIn(run.audio, step - kFrameSlack, step + kFrameSlack), kSoundPeak, 0.05f) << "as loud as the sound itself";
        }
        EXPECT_TRUE(AllAre(sounding, first + 3 * kFrameSlack, last - kFrameSlack, false)) << "the first step has ended before the second";
        EXPECT_TRUE(AllAre(sounding, last + kFrameSlack, last + Frames(kGoalRingSeconds), true)) << "the goal rings from the finishing step";
        EXPECT_TRUE(AllAre(sounding, last + Frames(kGoalQuietFrom), last + Frames(kGoalQuietTo), false)) << "the goal's ring is over before the level finishes";
    }
}

// Level 1 opens with a turn: the turn's loop sounds all through the drag and ends at the release,
// whose snap is short, so the next tap's step starts out of silence.
TEST(GameSoundsPlayer, TheTurnsLoopSoundsWhileTheSliceIsDraggedAndEndsWithItsSnap)
{
    const Captured run = PlayCaptured(1, R"({"CurrentLevel": 1, "UnlockedLevel": 1})");
    ASSERT_GE(run.replay.stepFrames.size(), 2u);
    const int drag = run.replay.stepFrames[0], next = run.replay.stepFrames[1];
    int release = 0;
    for (const LevelReplay::Event& e : run.replay.events)
        release = release == 0 && e.frame > drag && e.type == LevelReplay::Event::Type::TouchEnded ? e.frame : release;
    ASSERT_GT(release, drag + 2 * kFrameSlack) << "the first step is a drag";
    ASSERT_LT(release, next);
    EXPECT_TRUE(AllAre(run.sounding, drag - 3 * kFrameSlack, drag - kFrameSlack, false)) << "the menu's sounds are over";
    EXPECT_TRUE(AllAre(run.sounding, drag + kFrameSlack, release, true)) << "the loop under the dragged slice";
    EXPECT_TRUE(AllAre(run.sounding, release + 5, next - kFrameSlack, false)) << "the loop stopped at the release, the snap over";
    EXPECT_TRUE(AnyIn(run.sounding, next - kFrameSlack, next + kFrameSlack)) << "the next step";
}

// The menu's sound switch silences every sound after it: the menu's own star has sounded as it
// opened, and from the switch on neither the menu's tap nor level 1's turn, steps and goal are heard.
TEST(GameSoundsPlayer, TheMenusSoundSwitchSilencesEverySoundAfterIt)
{
    constexpr int kSwitchFrame = 90;
    constexpr int kOpenFrame = 120;
    const std::vector<LevelReplay::Event> soundSwitch = {
        {kSwitchFrame, LevelReplay::Event::Type::TouchBegan, GameScreenPoints::kSoundSwitchX, GameScreenPoints::kSoundSwitchY},
        {kSwitchFrame + 1, LevelReplay::Event::Type::TouchEnded, GameScreenPoints::kSoundSwitchX, GameScreenPoints::kSoundSwitchY}};
    const Captured run = PlayCaptured(1, R"({"CurrentLevel": 1, "UnlockedLevel": 1})", soundSwitch, kOpenFrame);
    ASSERT_FALSE(run.replay.stepFrames.empty());
    EXPECT_TRUE(AnyIn(run.sounding, 0, kSwitchFrame - 1)) << "the menu's star as it opened";
    EXPECT_TRUE(AllAre(run.sounding, kSwitchFrame + kFrameSlack, int(run.sounding.size()) - 1, false));
}
