#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Runtime/Animation/Director/DirectorTestScripts.h"

namespace
{
using namespace DirectorTests;

bool Contains(const dynamic_array<DirectorGraph*>& graphs, const DirectorGraph* graph)
{
    for (const DirectorGraph* listed : graphs)
    {
        if (listed == graph)
            return true;
    }
    return false;
}

class DirectorManagerTest : public DirectorTest
{
protected:
    CountingPlayable* Make(ScriptingClass* klass = Plain::StaticClass()) { return Own<CountingPlayable>(klass); }
    // A mixer over two leaves.
    CountingPlayable* MakeTree(ScriptingClass* leafClass = Plain::StaticClass())
    {
        CountingPlayable* mixer = Make();
        Playable::Connect(Make(leafClass), mixer, -1, -1);
        Playable::Connect(Make(leafClass), mixer, -1, -1);
        return mixer;
    }
    void Forget(Playable* playable) { std::erase(m_Made, playable); }
    void Frame(int phase = kDirectorDefaultPhase)
    {
        m_Manager->PrepareFrames();
        m_Manager->ProcessPhase(phase);
    }
};

TEST_F(DirectorManagerTest, PlayBindsPreparesOnceAndRunsThePhase)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* root = MakeTree();
    player->Play(Playable::GetHandle(root), nullptr);
    DirectorGraph* graph = player->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(root->prepared, 1); // the bind prepares with update id 0
    EXPECT_EQ(root->lastPreparedUpdateId, 0);
    EXPECT_EQ(graph->outputPorts[0], 0); // port -1: the last output port
    EXPECT_TRUE(Contains(m_Manager->GetNormalTimeGraphs(), graph));
    EXPECT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 1u);
    EXPECT_EQ(m_Manager->GetMainThreadEntries(kDirectorDefaultPhase).size(), 0u);

    Frame();
    EXPECT_EQ(graph->frameData.updateId, 1);
    EXPECT_EQ(root->prepared, 2);
    EXPECT_EQ(root->lastPreparedUpdateId, 1);
    EXPECT_EQ(root->processed, 1);
    EXPECT_EQ(player->phaseCallbacks, 1);
    EXPECT_EQ(player->topologyChanges, 0);
    // Another phase leaves the graph alone.
    m_Manager->ProcessPhase(5);
    EXPECT_EQ(root->prepared, 2);
}

// Armed, a preparation on the main thread waits until a worker has prepared one: the batch then
// provably ran on the workers, however fast the main thread helps.
class RendezvousPlayable : public Playable
{
public:
    RendezvousPlayable() : Playable(Plain::StaticClass(), nullptr, kKindAnimation) {}
    void PrepareFrame(const DirectorFrameData& frameData) override
    {
        if (!s_Armed)
            return;
        if (!CurrentThreadIsMainThread())
        {
            ++s_WorkerPreparations;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (s_WorkerPreparations == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        Playable::PrepareFrame(frameData);
    }
    static inline std::atomic<bool> s_Armed{false};
    static inline std::atomic<int> s_WorkerPreparations{0};
};

// One phase with both kinds: plain trees go to the job list and are prepared by the batch, a tree
// with a script method stays on the main thread.
TEST_F(DirectorManagerTest, ThreadSafeTreesGoToTheJobsAndScriptTreesStayOnTheMainThread)
{
    constexpr int kPlainGraphs = 64; // several jobs of ranges of graphs
    for (int i = 0; i < kPlainGraphs; ++i)
    {
        auto* root = TAVIX_NEW(RendezvousPlayable, MemoryLabel::Director);
        m_Made.push_back(root);
        MakePlayer()->Play(Playable::GetHandle(root), nullptr);
    }
    CountingPlayable* scriptRoot = MakeTree(AllFive::StaticClass());
    MakePlayer()->Play(Playable::GetHandle(scriptRoot), nullptr);
    EXPECT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), size_t(kPlainGraphs));
    ASSERT_EQ(m_Manager->GetMainThreadEntries(kDirectorDefaultPhase).size(), 1u);
    EXPECT_EQ(m_Manager->GetMainThreadEntries(kDirectorDefaultPhase)[0].output, scriptRoot);

    Calls() = ScriptCalls{};
    RendezvousPlayable::s_WorkerPreparations = 0;
    RendezvousPlayable::s_Armed = true;
    Frame();
    RendezvousPlayable::s_Armed = false;
    EXPECT_GT(RendezvousPlayable::s_WorkerPreparations, 0);
    EXPECT_EQ(scriptRoot->prepared, 2);
    EXPECT_EQ(scriptRoot->preparedOffMainThread, 0);
    EXPECT_EQ(Calls().prepareFrames, 2); // both leaves
    EXPECT_EQ(Calls().processFrames, 2);
    EXPECT_FALSE(Calls().calledOffMainThread);
}

// The graph was put on the job list when it had no script methods; a script playable connected later
// is still prepared, and on the main thread.
TEST_F(DirectorManagerTest, ScriptPlayableJoiningAJobGraphIsPreparedOnTheMainThread)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* mixer = MakeTree();
    player->Play(Playable::GetHandle(mixer), nullptr);
    ASSERT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 1u);
    CountingPlayable* scriptInput = Make(AllFive::StaticClass());
    Playable::Connect(scriptInput, mixer, -1, -1);
    Frame();
    EXPECT_EQ(scriptInput->prepared, 1);
    EXPECT_EQ(scriptInput->preparedOffMainThread, 0);
    EXPECT_EQ(Calls().prepareFrames, 1);
    EXPECT_FALSE(Calls().calledOffMainThread);
    EXPECT_EQ(mixer->prepared, 2);
    EXPECT_EQ(player->topologyChanges, 1);
}

// Kept off the job list by the thread-safety rule, yet its preparation runs no script, as the
// animation playables'. Armed, the main thread's first preparation waits (once, up to a deadline) for
// one on a worker; given a spare, it connects it from inside its preparation: a new topology.
class ScriptFreePlayable : public Playable
{
public:
    ScriptFreePlayable() : Playable(nullptr, nullptr, kKindAnimation) {}
    bool CanRunInJob() const override { return false; }
    bool NeverRunsScripts() const override { return true; }
    void PrepareFrame(const DirectorFrameData&) override
    {
        ++prepared;
        if (!CurrentThreadIsMainThread())
            ++s_WorkerPreparations;
        else if (s_Armed.exchange(false))
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (s_WorkerPreparations == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        if (Playable* input = std::exchange(spare, nullptr))
            Playable::Connect(input, this, -1, -1);
    }
    Playable* spare = nullptr;
    std::atomic<int> prepared{0};
    static inline std::atomic<bool> s_Armed{false};
    static inline std::atomic<int> s_WorkerPreparations{0};
};

// Main-thread trees whose preparation runs no script are prepared side by side; their players hear
// of the topologies that changed during it on the main thread, in list order. A tree with a script
// method in the list keeps the whole list on the main thread, in order.
TEST_F(DirectorManagerTest, MainThreadTreesWithoutScriptsArePreparedInJobsAndReportedInListOrder)
{
    constexpr int kGraphs = 64; // several jobs of ranges of graphs
    std::vector<ScriptFreePlayable*> roots;
    std::vector<TestDirectorPlayer*> players;
    for (int i = 0; i < kGraphs; ++i)
    {
        roots.push_back(Own<ScriptFreePlayable>());
        players.push_back(MakePlayer());
        players.back()->Play(Playable::GetHandle(roots.back()), nullptr);
    }
    ASSERT_EQ(m_Manager->GetMainThreadEntries(kDirectorDefaultPhase).size(), size_t(kGraphs));
    ASSERT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 0u);
    Frame(); // the first walks keep the trees' order

    for (ScriptFreePlayable* root : roots)
        root->spare = Make();
    ScriptFreePlayable::s_WorkerPreparations = 0;
    TestDirectorPlayer::s_TopologyReports = 0;
    ScriptFreePlayable::s_Armed = true;
    Frame();
    ScriptFreePlayable::s_Armed = false;
    EXPECT_GT(ScriptFreePlayable::s_WorkerPreparations, 0);
    for (int i = 0; i < kGraphs; ++i)
    {
        EXPECT_EQ(roots[size_t(i)]->prepared, 3); // the bind and two frames
        EXPECT_EQ(static_cast<CountingPlayable*>(roots[size_t(i)]->GetInput(0))->prepared, 1);
        EXPECT_EQ(players[size_t(i)]->topologyChanges, 1);
        EXPECT_EQ(players[size_t(i)]->topologyChangesOffMainThread, 0);
        EXPECT_EQ(players[size_t(i)]->topologyReportIndex, i);
    }

    CountingPlayable* scriptRoot = MakeTree(AllFive::StaticClass());
    MakePlayer()->Play(Playable::GetHandle(scriptRoot), nullptr);
    Calls() = ScriptCalls{};
    const int offMainThread = ScriptFreePlayable::s_WorkerPreparations;
    for (int frame = 0; frame < 2; ++frame) // the new tree's order kept after the first
        Frame();
    EXPECT_EQ(ScriptFreePlayable::s_WorkerPreparations, offMainThread);
    for (ScriptFreePlayable* root : roots)
        EXPECT_EQ(root->prepared, 5);
    EXPECT_EQ(Calls().prepareFrames, 4);
    EXPECT_FALSE(Calls().calledOffMainThread);
}

// Trees that share a playable (a bound root that is another tree's input, or a root bound twice) would
// prepare it on two threads at once: such a list stays on the main thread, in order, and goes back to
// the workers once nothing is shared.
TEST_F(DirectorManagerTest, MainThreadTreesSharingAPlayableArePreparedOnTheMainThreadWhileTheyDo)
{
    constexpr int kGraphs = 64;
    std::vector<ScriptFreePlayable*> roots;
    for (int i = 0; i < kGraphs; ++i)
    {
        roots.push_back(Own<ScriptFreePlayable>());
        MakePlayer()->Play(Playable::GetHandle(roots.back()), nullptr);
    }
    // Whether the next frame prepares any tree on a worker (the armed main thread waits for one).
    auto preparesOnWorkers = [&] {
        Frame(); // the order of a changed tree is kept again
        ScriptFreePlayable::s_WorkerPreparations = 0;
        ScriptFreePlayable::s_Armed = true;
        Frame();
        ScriptFreePlayable::s_Armed = false;
        return ScriptFreePlayable::s_WorkerPreparations > 0;
    };
    ASSERT_TRUE(preparesOnWorkers());

    // A bound root that is also another tree's input.
    ASSERT_TRUE(Playable::Connect(roots[0], roots[1], -1, -1));
    const int sharedBefore = roots[0]->prepared;
    EXPECT_FALSE(preparesOnWorkers());
    EXPECT_EQ(roots[0]->prepared, sharedBefore + 4); // once through each tree, two frames
    Playable::DisconnectInput(roots[1], 0);
    EXPECT_TRUE(preparesOnWorkers());

    TestDirectorPlayer* second = MakePlayer();
    second->Play(Playable::GetHandle(roots[2]), nullptr);
    EXPECT_FALSE(preparesOnWorkers());
    second->Stop();
    EXPECT_TRUE(preparesOnWorkers());
}

TEST_F(DirectorManagerTest, PlayDuringAPhaseCallbackRegistersAtTheNextPhase)
{
    TestDirectorPlayer* first = MakePlayer();
    static TestDirectorPlayer* s_Second = nullptr;
    static Playable* s_SecondRoot = nullptr;
    s_Second = MakePlayer();
    s_SecondRoot = MakeTree();
    first->Play(Playable::GetHandle(MakeTree()), nullptr);
    first->onPhaseCallback = [](TestDirectorPlayer&) {
        s_Second->Play(Playable::GetHandle(s_SecondRoot), nullptr);
        EXPECT_TRUE(GetDirectorManager()->IsInPhase());
    };

    m_Manager->ProcessPhase(kDirectorDefaultPhase);
    ASSERT_NE(s_Second->GetGraph(), nullptr);
    EXPECT_FALSE(Contains(m_Manager->GetNormalTimeGraphs(), s_Second->GetGraph()));
    EXPECT_EQ(s_Second->phaseCallbacks, 0);
    m_Manager->ProcessPhase(kDirectorDefaultPhase);
    EXPECT_TRUE(Contains(m_Manager->GetNormalTimeGraphs(), s_Second->GetGraph()));
    EXPECT_EQ(s_Second->phaseCallbacks, 1);
    EXPECT_FALSE(m_Manager->IsInPhase());
}

// Mode 2 follows the real clock while the time scale stops the scaled modes; mode 3 is never
// registered, advanced or prepared.
TEST_F(DirectorManagerTest, EachTimeModeAdvancesByItsClock)
{
    TestDirectorPlayer* scaled = MakePlayer(kDirectorDefaultPhase, kDirectorTimeScaled);
    TestDirectorPlayer* unscaled = MakePlayer(kDirectorDefaultPhase, kDirectorTimeUnscaled);
    TestDirectorPlayer* manual = MakePlayer(kDirectorDefaultPhase, kDirectorTimeManual);
    CountingPlayable* manualRoot = MakeTree();
    scaled->Play(Playable::GetHandle(MakeTree()), nullptr);
    unscaled->Play(Playable::GetHandle(MakeTree()), nullptr);
    manual->Play(Playable::GetHandle(manualRoot), nullptr);
    EXPECT_FALSE(Contains(m_Manager->GetNormalTimeGraphs(), manual->GetGraph()));

    m_Time->SetTimeScale(0.0f);
    m_Time->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_Time->Update();
    ASSERT_EQ(m_Time->GetDeltaTime(), 0.0f);
    ASSERT_GT(m_Time->GetUnscaledDeltaTime(), 0.0);
    Frame();

    EXPECT_EQ(scaled->GetTime(), 0.0);
    EXPECT_EQ(scaled->GetGraph()->frameData.updateId, 1);
    EXPECT_EQ(scaled->GetGraph()->frameData.timeScale, 0.0f);
    EXPECT_EQ(unscaled->GetTime(), static_cast<double>(static_cast<float>(m_Time->GetUnscaledDeltaTime())));
    EXPECT_EQ(manual->GetTime(), 0.0);
    EXPECT_EQ(manual->GetGraph()->frameData.updateId, 0);
    EXPECT_EQ(manualRoot->prepared, 1); // only at the bind
    EXPECT_EQ(manual->phaseCallbacks, 0);

    // The player's clock can be set; the next advance starts from it.
    unscaled->SetTime(4.0);
    Frame();
    EXPECT_EQ(unscaled->GetGraph()->frameData.lastTime, 4.0);
    EXPECT_GT(unscaled->GetTime(), 4.0);
}

TEST_F(DirectorManagerTest, FixedPhaseGraphsAdvanceByTheFixedStep)
{
    TestDirectorPlayer* player = MakePlayer(kDirectorFixedPhase);
    player->Play(Playable::GetHandle(MakeTree()), nullptr);
    DirectorGraph* graph = player->GetGraph();
    EXPECT_EQ(graph->updatePhase, kDirectorFixedPhase);
    EXPECT_TRUE(Contains(m_Manager->GetFixedTimeGraphs(), graph));
    m_Manager->PrepareFrames();
    EXPECT_EQ(graph->frameData.updateId, 0); // the frame pass leaves fixed graphs alone
    m_Manager->FixedPass();
    m_Manager->FixedPass();
    EXPECT_EQ(graph->frameData.updateId, 2);
    EXPECT_DOUBLE_EQ(player->GetTime(), 2.0 * static_cast<double>(m_Time->GetFixedTimestep()));
    m_Manager->ProcessPhase(kDirectorFixedPhase);
    EXPECT_EQ(player->phaseCallbacks, 1);
    // A registered graph keeps its phase.
    graph->SetUpdatePhase(3);
    EXPECT_EQ(graph->updatePhase, kDirectorFixedPhase);
}

TEST_F(DirectorManagerTest, TopologyHashFollowsInsertedAndSwappedInputsButNotWeights)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* mixer = MakeTree();
    player->Play(Playable::GetHandle(mixer), nullptr);
    DirectorGraph* graph = player->GetGraph();
    Frame();
    EXPECT_EQ(player->topologyChanges, 0);

    Playable::SetInputWeight(mixer, 0, 0.3f);
    Frame();
    EXPECT_EQ(player->topologyChanges, 0);

    Playable::Connect(Make(), mixer, -1, -1);
    Frame();
    EXPECT_EQ(player->topologyChanges, 1);
    EXPECT_EQ(graph->frameData.flags & DirectorFrameData::kTopologyChangedFlag, DirectorFrameData::kTopologyChangedFlag);
    Frame();
    EXPECT_EQ(player->topologyChanges, 1);
    EXPECT_EQ(graph->frameData.flags, 0); // cleared by the next advance

    Playable* first = mixer->GetInput(0);
    Playable* second = mixer->GetInput(1);
    mixer->ConnectInput(second, 0);
    mixer->ConnectInput(first, 1);
    Frame();
    EXPECT_EQ(player->topologyChanges, 2);
}

// A playing input of weight 0 is walked (its script leaf keeps the graph on the main thread) but not
// prepared; a paused one is not walked at all.
TEST_F(DirectorManagerTest, ZeroWeightInputsArePreparedNeitherWayAndWalkedOnlyWhenPlaying)
{
    struct Case
    {
        ::PlayState inputState;
        bool onMainThread;
    };
    for (const Case c : {Case{kPlayStatePlaying, true}, Case{kPlayStatePaused, false}})
    {
        SCOPED_TRACE(c.inputState);
        TestDirectorPlayer* player = MakePlayer();
        CountingPlayable* mixer = Make();
        CountingPlayable* input = Make();
        CountingPlayable* scriptLeaf = Make(AllFive::StaticClass());
        Playable::Connect(input, mixer, -1, -1);
        Playable::Connect(scriptLeaf, input, -1, -1);
        Playable::SetInputWeight(mixer, 0, 0.0f);
        input->SetPlayState(c.inputState);
        Calls() = ScriptCalls{};

        player->Play(Playable::GetHandle(mixer), nullptr);
        EXPECT_EQ(player->GetGraph()->frameData.allPlayablesThreadSafe, c.onMainThread ? 0 : 1);
        Frame();
        EXPECT_EQ(mixer->prepared, 2);
        EXPECT_EQ(input->prepared, 0);
        EXPECT_EQ(scriptLeaf->prepared, 0);
        EXPECT_EQ(input->processed, 0);
        EXPECT_EQ(Calls().prepareFrames, 0);
        player->Stop();
    }
}

TEST_F(DirectorManagerTest, ReleasedGraphsAndDestroyedPlayablesGoAtTheNextPhaseStart)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* root = Make(OnlyOnDestroy::StaticClass());
    Playable::Connect(Make(OnlyOnDestroy::StaticClass()), root, -1, -1);
    player->Play(Playable::GetHandle(root), nullptr);
    DirectorGraph* graph = player->GetGraph();
    Frame();

    player->Stop();
    EXPECT_EQ(player->GetGraph(), nullptr);
    EXPECT_TRUE(Contains(m_Manager->GetNormalTimeGraphs(), graph)); // still listed until the phase starts
    m_Manager->DestroyPlayable(root);
    EXPECT_EQ(Calls().destroys, 0);
    m_Manager->ProcessPhase(4);
    EXPECT_TRUE(m_Manager->GetNormalTimeGraphs().empty());
    EXPECT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 0u);
    EXPECT_EQ(m_Manager->GetMainThreadEntries(kDirectorDefaultPhase).size(), 0u);
    EXPECT_EQ(Calls().destroys, 2);
    EXPECT_EQ(player->phaseCallbacks, 1);
    m_Made.clear();

    // A player that never played has no clock.
    TestDirectorPlayer* idle = MakePlayer();
    idle->SetTime(3.0);
    EXPECT_EQ(idle->GetTime(), 0.0);
}

TEST_F(DirectorManagerTest, DestroyingAPlayerTakesItsGraphOutAtOnce)
{
    TestDirectorPlayer* player = MakePlayer();
    player->Play(Playable::GetHandle(MakeTree()), nullptr);
    DirectorGraph* graph = player->GetGraph();
    ASSERT_TRUE(Contains(m_Manager->GetNormalTimeGraphs(), graph));
    DestroyAndFreeObject(player);
    std::erase(m_Players, player);
    EXPECT_FALSE(Contains(m_Manager->GetNormalTimeGraphs(), graph));
    EXPECT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 0u);
    Frame();
}

// The output of a listed graph destroyed: the graph leaves the lists before the playable is freed,
// so no later preparation meets freed memory.
TEST_F(DirectorManagerTest, DestroyingAGraphOutputReleasesTheGraphEntriesFirst)
{
    TestDirectorPlayer* player = MakePlayer();
    CountingPlayable* root = MakeTree();
    player->Play(Playable::GetHandle(root), nullptr);
    m_Manager->DestroyPlayable(root);
    m_Made.clear();
    m_Manager->ProcessPhase(kDirectorDefaultPhase);
    EXPECT_TRUE(m_Manager->GetNormalTimeGraphs().empty());
    EXPECT_EQ(m_Manager->GetJobEntries(kDirectorDefaultPhase).size(), 0u);
    EXPECT_EQ(player->phaseCallbacks, 0);
    Frame();
    EXPECT_EQ(player->phaseCallbacks, 0);
    ASSERT_NE(player->GetGraph(), nullptr);
    EXPECT_EQ(player->GetGraph()->outputs[0], nullptr);
    player->Stop();
}

TEST_F(DirectorManagerTest, NullPlayableAndNullPlayerAreReported)
{
    LogCapture log;
    TestDirectorPlayer* player = MakePlayer();
    player->Play(PlayableHandle::Null(), nullptr);
    EXPECT_EQ(log.CountContaining("The playable you are trying to bind is null."), 1u);
    // The empty graph is registered: its clock runs, nothing is evaluated.
    DirectorGraph* graph = player->GetGraph();
    EXPECT_TRUE(Contains(m_Manager->GetNormalTimeGraphs(), graph));
    EXPECT_TRUE(graph->outputs.empty());
    Frame();
    EXPECT_EQ(graph->frameData.updateId, 1);
    EXPECT_EQ(player->phaseCallbacks, 0);

    DirectorGraph unbound;
    unbound.Bind(Make(), nullptr, -1, nullptr);
    EXPECT_EQ(log.CountContaining("The player you are trying to bind is null."), 1u);
    EXPECT_TRUE(unbound.players.empty());
}

TEST_F(DirectorManagerTest, PlayerDataReachesProcessFrame)
{
    TestDirectorPlayer* player = MakePlayer();
    ScriptingObject* data = ScriptingObjectNew(Plain::StaticClass());
    player->Play(Playable::GetHandle(MakeTree(AllFive::StaticClass())), data);
    Frame();
    EXPECT_EQ(Calls().lastPlayerData, data);
    EXPECT_EQ(player->GetGraph()->frameData.playerData, data);
}

TEST_F(DirectorManagerTest, HooksRunTheirPhasesUnderTheirConditions)
{
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (int entry : {kLoopDirectorPrepareFrame, kLoopDirectorFixedUpdate, kLoopDirectorPhase0, kLoopDirectorPhase1,
                      kLoopDirectorPhase2, kLoopDirectorPhase3, kLoopDirectorPhase4, kLoopDirectorPhase5,
                      kLoopDirectorPhase6})
        EXPECT_NE(loop.entries[entry], nullptr) << entry;

    TestDirectorPlayer* always = MakePlayer(kDirectorDefaultPhase);
    TestDirectorPlayer* whenPlaying = MakePlayer(kDirectorAnimationPhase);
    always->Play(Playable::GetHandle(MakeTree()), nullptr);
    whenPlaying->Play(Playable::GetHandle(MakeTree()), nullptr);
    loop.entries[kLoopDirectorPrepareFrame]();
    EXPECT_EQ(always->GetGraph()->frameData.updateId, 1);
    loop.entries[kLoopDirectorPhase2]();
    EXPECT_EQ(always->phaseCallbacks, 1);
    // Tests run with the world stopped: the playing-only phases stay still.
    loop.entries[kLoopDirectorPhase3]();
    EXPECT_EQ(whenPlaying->phaseCallbacks, 0);
}

TEST_F(DirectorManagerTest, ScriptStateResetAppliesPendingDeletionsThroughTheEngineList)
{
    Playable* playable = Make(OnlyOnDestroy::StaticClass());
    m_Manager->DestroyPlayable(playable);
    m_Made.clear();
    const uint32_t generation = m_Manager->GetScriptCallbackGeneration();
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Invoke();
    EXPECT_EQ(Calls().destroys, 1);
    EXPECT_EQ(m_Manager->GetScriptCallbackGeneration(), generation + 1);
    EXPECT_EQ(m_Manager->GetScriptCallbacks(1), nullptr);
}
} // namespace
