#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "Platform/Shell/ShellJson.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/CapturedAudio.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelSolver.h"

namespace
{
namespace fs = std::filesystem;

// The start loader waits a second, then loads level 0 on the next frames.
constexpr int kLevelZeroStartFrame = 32;
// A capture frame may fall a player frame before or after the frame that played it, and the mixer
// starts a sound at its next block (1024 of the capture's frames, under a player frame at 48 kHz).
constexpr int kFrameSlack = 2;
// The goal sound rings for over a second; the level finishes two seconds after the goal is reached.
constexpr double kGoalRingSeconds = 1.0;
constexpr double kGoalQuietFrom = 1.5;
constexpr double kGoalQuietTo = 2.0;

// The player frame of each frame of the capture (30 a second), with whether any of its samples sounds.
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
} // namespace

// Every audio source of every scene the level tool writes names its clip, whose sound the build
// holds, and waits for the script that plays it rather than sounding as its scene loads.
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
        for (const auto& object : scene["objects"].GetArray())
            byId[object["id"].GetInt()] = &object;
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
// (stored or the start's default) each tap's step sounds from its frame, the goal rings from the
// finishing step, and between them, before the first tap and after the goal's ring it is silent;
// with the sound off the whole run is silent.
TEST(GameSoundsPlayer, LevelZeroSoundsAtItsTapsAndFinishWithTheSoundOnAndNeverWithItOff)
{
    const LevelSource::Level level = BundledLevel(0);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    LevelReplay::Replay replay;
    std::string error;
    ASSERT_TRUE(LevelReplay::Write(level, solved.solution, kLevelZeroStartFrame, replay, error)) << error;
    ASSERT_EQ(replay.stepFrames.size(), 2u);
    const int first = replay.stepFrames[0], last = replay.stepFrames[1];

    const struct
    {
        const char* what;
        const char* preferences; // empty: none stored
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
        ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
        fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
        const fs::path home = harness.Scratch() / "home";
        const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
        fs::create_directories(preferences);
        if (*c.preferences != '\0')
            std::ofstream(preferences / "com.tavix.puzzle.json") << c.preferences;
        ScopedHome scopedHome(home);
        const fs::path capture = harness.Scratch() / "mixed.wav";
        const ScenePlayHarness::Play play = harness.Run(LevelReplay::Json(replay), 0, {"--audio-capture", capture.string()});
        ASSERT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        EXPECT_NE(play.log.find("\n1\n"), std::string::npos) << "the level finished";

        const CapturedAudio audio = ReadCapture(capture);
        ASSERT_GT(audio.rate, 0) << play.log;
        const std::vector<bool> sounding = SoundingPerPlayerFrame(audio);
        ASSERT_GE(int(sounding.size()), replay.quitFrame - kFrameSlack);
        frames = frames == 0 ? audio.Frames() : frames;
        EXPECT_EQ(audio.Frames(), frames) << "every run mixes as long";
        if (!c.heard)
        {
            EXPECT_TRUE(AllAre(sounding, 0, int(sounding.size()) - 1, false));
            continue;
        }
        EXPECT_TRUE(AllAre(sounding, 0, first - kFrameSlack, false)) << "nothing sounds before the first tap";
        for (int step : {first, last})
            EXPECT_TRUE(AnyIn(sounding, step - kFrameSlack, step + kFrameSlack)) << "the step of the tap at frame " << step;
        EXPECT_TRUE(AllAre(sounding, first + 3 * kFrameSlack, last - kFrameSlack, false)) << "the first step has ended before the second";
        const int ring = int(kGoalRingSeconds / LevelReplay::kFrameSeconds);
        EXPECT_TRUE(AllAre(sounding, last + kFrameSlack, last + ring, true)) << "the goal rings from the finishing step";
        EXPECT_TRUE(AllAre(sounding, last + int(kGoalQuietFrom / LevelReplay::kFrameSeconds), last + int(kGoalQuietTo / LevelReplay::kFrameSeconds), false))
            << "the goal's ring is over before the level finishes";
    }
}
