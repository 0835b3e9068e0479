// A chapter-five level's frame during a turn: the player started headless on the built data folder
// with an input replay, as `tavix-player --headless --input` starts it, on the run loop's virtual
// clock (one link tick a frame, no waiting). The level's scene is loaded, and its first turn's drag,
// as the level tool writes the solution's replay, is held half way: the slice follows the finger
// every frame. The engine row plays that frame with the scene's scripts; the peer row the same frame
// with the behaviour managers' passes (every script's Update, FixedUpdate and LateUpdate) left out of
// the player loop: every behaviour stays enabled, so the scene, its interface, draws, physics and
// audio are the same, with no script updates (the slice stays where the finger left it). Disabling
// the behaviours instead would take the interface's graphics off the screen. Both rows report the
// device's draws and triangles of their last frame. The script share of the frame is one less the
// peer's time over the engine's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Bench/Common/BenchProcessEnd.h"
#include "Bench/Common/BenchHeadlessPlayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelReplay.h"

namespace
{
// The first level of chapter five whose solution begins with a turn.
constexpr int kLevelIndex = 33;
// The start and menu scenes come before the levels in the build's scene list.
constexpr int kFirstLevelBuildIndex = 2;
// Frames of the start scene (the first loads, shader compiles, the audio start) before the level loads.
constexpr int kLevelLoadFrame = 60;
// Frames after the last replayed touch before measuring: the slice settles on the held finger.
constexpr int kHoldSettleFrames = 30;
// Frames a row plays before it is measured, both rows alike: the first row of a process otherwise
// pays one-time costs of the held frame (its first repetition ran half again slower than the next two).
constexpr int kWarmUpFrames = 120;

// The player-loop steps that run the behaviour managers' passes.
constexpr int kScriptUpdateSlots[] = {kLoopFixedUpdate, kLoopBehaviourUpdate, kLoopLateUpdate};

// The device's counters of the last frame: read in the end-of-frame step that resets them, just before.
PlayerLoopCallback g_ResetFrameStats = nullptr;
GfxDeviceStats::Counters g_LastFrameCounters{};

void ReadFrameCountersThenReset()
{
    if (IsGfxDevicePresent())
        g_LastFrameCounters = GetGfxDevice().GetFrameStats().GetCounters();
    if (g_ResetFrameStats != nullptr)
        g_ResetFrameStats();
}

// The replay up to the middle of the first turn's drag: its touch down and the first half of its
// moves, no touch up. Empty with the reason when the level has no turn to hold.
std::string HeldTurnReplay(int levelStartFrame, int& firstFrame, int& lastFrame, std::string& error)
{
    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    if (!LevelBuild::SolveFolder(TAVIX_LEVELS_DIR, LevelSolver::kDefaultStateLimit, levels, errors))
    {
        error = errors.empty() ? "the level build failed" : errors.front();
        return {};
    }
    const LevelBuild::Solved* solved = nullptr;
    for (const LevelBuild::Solved& s : levels)
        solved = s.level.index == kLevelIndex ? &s : solved;
    if (solved == nullptr || solved->result.solution.empty() || solved->result.solution.front().kind != LevelSolver::Step::Kind::Turn)
    {
        error = "level " + std::to_string(kLevelIndex) + " does not begin with a turn";
        return {};
    }
    LevelReplay::Replay whole;
    if (!LevelReplay::Write(solved->level, solved->result.solution, levelStartFrame, whole, error))
        return {};
    LevelReplay::Replay held;
    size_t moves = 0;
    for (const LevelReplay::Event& e : whole.events)
    {
        if (e.type == LevelReplay::Event::Type::TouchEnded)
            break;
        moves += e.type == LevelReplay::Event::Type::TouchMoved ? 1 : 0;
    }
    size_t kept = 0;
    for (const LevelReplay::Event& e : whole.events)
    {
        if (e.type == LevelReplay::Event::Type::TouchMoved && ++kept > (moves + 1) / 2)
            break;
        if (e.type == LevelReplay::Event::Type::TouchEnded)
            break;
        held.events.push_back(e);
    }
    if (moves == 0 || held.events.empty())
    {
        error = "the first turn's replay has no drag";
        return {};
    }
    firstFrame = held.events.front().frame;
    lastFrame = held.events.back().frame;
    return LevelReplay::Json(held);
}

class TurnPlayer
{
public:
    TurnPlayer()
    {
        int firstTouchFrame = 0, lastTouchFrame = 0;
        const std::string replay = HeldTurnReplay(kLevelLoadFrame, firstTouchFrame, lastTouchFrame, m_Error);
        if (replay.empty())
            return;
        m_ReplayFile = std::filesystem::temp_directory_path() / ("tavix-bench-turn-" + std::to_string(getpid()) + ".json");
        std::ofstream(m_ReplayFile) << replay;
        m_Controller = LaunchHeadlessBenchPlayer(m_ReplayFile.string());
        m_Controller->GetRunLoop().Post([this] { m_Controller->DidBecomeActive(); });
        StandardOutputToError quiet;
        RunUntilFrame(kLevelLoadFrame);
        RuntimeSceneManager* scenes = GetRuntimeSceneManager();
        if (scenes == nullptr || scenes->LoadSceneByNameOrIndex("", kFirstLevelBuildIndex + kLevelIndex, false, false) == nullptr)
        {
            m_Error = "the level's scene did not load";
            return;
        }
        RunUntilFrame(firstTouchFrame - 1);
        const int tiltedAtRest = CountTiltedTransforms();
        RunUntilFrame(lastTouchFrame + kHoldSettleFrames);
        const TavixScene* active = scenes->GetActiveScene();
        if (!IsGfxDevicePresent() || active == nullptr || active->GetBuildIndex() != kFirstLevelBuildIndex + kLevelIndex)
            m_Error = "the player did not show the level (no device, data folder or scene)";
        m_TiltedMidTurn = CountTiltedTransforms() - tiltedAtRest;
        if (m_Error.empty() && m_TiltedMidTurn <= 0)
            m_Error = "the held drag turned no slice part way";
        // A cloth also updates in the late pass, which the peer leaves out.
        dynamic_array<Object*> cloths;
        Object::FindObjectsOfType(TypeOf<Tavix::Cloth>(), cloths, true);
        if (m_Error.empty() && !cloths.empty())
            m_Error = "the level has a cloth, which the peer would not update";
        PlayerLoopCallback& reset = GetPlayerLoopCallbacks().entries[kLoopResetStatsWhenReady];
        g_ResetFrameStats = reset;
        reset = &ReadFrameCountersThenReset;
        for (int slot : kScriptUpdateSlots)
            m_ScriptUpdates.push_back(GetPlayerLoopCallbacks().entries[slot]);
    }

    ~TurnPlayer()
    {
        SetScriptsEnabled(true);
        PlayerLoopCallback& reset = GetPlayerLoopCallbacks().entries[kLoopResetStatsWhenReady];
        if (reset == &ReadFrameCountersThenReset)
            reset = g_ResetFrameStats;
        if (m_Controller)
            TerminateHeadlessBenchPlayer(*m_Controller);
        std::error_code code;
        std::filesystem::remove(m_ReplayFile, code);
    }
    TurnPlayer(const TurnPlayer&) = delete;
    TurnPlayer& operator=(const TurnPlayer&) = delete;

    bool Begin(benchmark::State& state, bool scripts)
    {
        if (!m_Error.empty())
        {
            state.SkipWithError(m_Error.c_str());
            return false;
        }
        SetScriptsEnabled(scripts);
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            Frame();
        return true;
    }

    // One link tick of the run loop: the replay's events for it, then the player's frame.
    void Frame() { RunUntilFrame(GetTimeManager()->GetFrameCount() + 1); }

    int TiltedMidTurn() const { return m_TiltedMidTurn; }

    static void ReportLastFrame(benchmark::State& state)
    {
        state.counters["draws"] = g_LastFrameCounters.drawCalls;
        state.counters["triangles"] = g_LastFrameCounters.triangles;
        state.counters["setPasses"] = g_LastFrameCounters.setPassCalls;
        state.counters["script behaviours"] = CountEnabledScriptBehaviours();
    }

private:
    // The loop checks twice a pass; a player that stops counting frames (terminated, paused) ends the
    // wait after a generous number of passes instead of hanging the benchmark.
    void RunUntilFrame(int frame)
    {
        ShellRunLoop& loop = m_Controller->GetRunLoop();
        const TimeManager* time = GetTimeManager();
        const int frames = frame - (time != nullptr ? time->GetFrameCount() : 0);
        long long checks = 0;
        const long long maxChecks = kChecksPerFrame * (frames > 0 ? frames : 1) + kSpareChecks;
        loop.SetStopCheck([frame, &checks, maxChecks] {
            const TimeManager* now = GetTimeManager();
            return (now != nullptr && now->GetFrameCount() >= frame) || ++checks > maxChecks;
        });
        loop.Run();
        loop.SetStopCheck(nullptr);
        if (checks > maxChecks && m_Error.empty())
            m_Error = "the player stopped counting frames";
    }

    static constexpr long long kChecksPerFrame = 8;
    static constexpr long long kSpareChecks = 1000;

    // Transforms whose world rotation is no whole number of quarter turns: at rest the level's parts
    // (the camera's aside) are; part way through a turn the slice's are not.
    static int CountTiltedTransforms()
    {
        dynamic_array<Object*> transforms;
        Object::FindObjectsOfType(TypeOf<Transform>(), transforms, true);
        int tilted = 0;
        for (Object* object : transforms)
        {
            const Matrix4x4f world = static_cast<Transform*>(object)->GetLocalToWorldMatrixWithoutScale();
            bool square = true;
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    const float v = std::fabs(world.Get(row, column));
                    square = square && (v < kQuarterTurnTolerance || std::fabs(v - 1.0f) < kQuarterTurnTolerance);
                }
            }
            tilted += square ? 0 : 1;
        }
        return tilted;
    }

    static constexpr float kQuarterTurnTolerance = 1e-3f;

    // Off: the player loop's behaviour-manager steps are emptied; on: put back as the player installed them.
    void SetScriptsEnabled(bool enabled)
    {
        for (size_t i = 0; i < m_ScriptUpdates.size(); ++i)
            GetPlayerLoopCallbacks().entries[kScriptUpdateSlots[i]] = enabled ? m_ScriptUpdates[i] : nullptr;
    }

    static int CountEnabledScriptBehaviours()
    {
        dynamic_array<Object*> behaviours;
        Object::FindObjectsOfType(TypeOf<VortanBehaviour>(), behaviours, true);
        int enabled = 0;
        for (Object* object : behaviours)
            enabled += static_cast<VortanBehaviour*>(object)->GetEnabled() ? 1 : 0;
        return enabled;
    }

    std::unique_ptr<TavixAppController> m_Controller;
    std::filesystem::path m_ReplayFile;
    std::string m_Error;
    std::vector<PlayerLoopCallback> m_ScriptUpdates; // as the player installed kScriptUpdateSlots
    int m_TiltedMidTurn = 0;
};

void BM_LevelTurnFrameWithScripts(benchmark::State& state)
{
    TurnPlayer& player = BenchEndInstance<TurnPlayer>();
    if (!player.Begin(state, true))
        return;
    for (auto _ : state)
        player.Frame();
    TurnPlayer::ReportLastFrame(state);
}
BENCHMARK(BM_LevelTurnFrameWithScripts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LevelTurnFrameScriptsDisabled(benchmark::State& state)
{
    TurnPlayer& player = BenchEndInstance<TurnPlayer>();
    if (!player.Begin(state, false))
        return;
    for (auto _ : state)
        player.Frame();
    TurnPlayer::ReportLastFrame(state);
    state.counters["tilted mid-turn"] = player.TiltedMidTurn();
}
BENCHMARK(BM_LevelTurnFrameScriptsDisabled)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
