/*
 * Runs the player's frame function against a table of callback slots and checks which slots run,
 * in what order and how often. It then covers presenting, screen sizes, rendering API choice,
 * pause changes and calls posted to the main thread. In the loop tests the installed callbacks
 * append their slot number to one shared list while a manual clock fixes the time, so a whole
 * frame can be compared as a list. The callback table, clock source, manager slots, pause state
 * and present flags are process-wide, so the fixtures and tests put them back or set them to a
 * known value when they finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Shell/ShellScreens.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Platform/Shell/ExternalScreenSize.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"

namespace
{
// Slot numbers in the order they ran since the last clear. It is global because the table holds
// plain functions, which have no object to write to.
std::vector<int> g_Calls;
// Time moves only when a test assigns this, so several frames can run at exactly the same moment.
double g_Now = 0.0;
double ManualClock()
{
    return g_Now;
}

// The slot number is a template argument, so each slot gets its own parameterless function and the
// callback needs no data to know which slot it stands for.
template <int N>
void Record()
{
    g_Calls.push_back(N);
    // Slot 0 is first in the expected order, so the time manager has taken the new time before the
    // frame asks it for fixed steps. Without this update no time would pass for the loop.
    if constexpr (N == 0)
    {
        if (TimeManager* time = GetTimeManager())
            time->Update();
    }
    // The number is already recorded here, so a nested frame that did run would add further
    // numbers after the 5.
    if constexpr (N == 5)
        PlayerLoop(); // must be refused: the frame is running
}

// A runtime loop could not name Record<N>, because N must be a compile-time constant. The fold
// over the comma operator does one assignment per number in the sequence, from 0 up to the count
// minus one.
template <int... N>
void FillLoopSlots(std::integer_sequence<int, N...>)
{
    ((GetPlayerLoopCallbacks().entries[N] = &Record<N>), ...);
}

// Every slot records its number; a time manager on a manual clock decides the fixed steps.
class PlayerLoopTest : public testing::Test
{
protected:
    // The order matters: the manual clock must be the source, and must read 1.0, before ResetTime,
    // so that the time manager starts counting from 1.0 and not from real time.
    void SetUp() override
    {
        // A copy of the whole table, since the next line empties it and tests may install anything
        // in it.
        m_Saved = GetPlayerLoopCallbacks();
        ClearPlayerLoopCallbacks();
        m_PreviousClock = SetTimeSinceStartupSource(&ManualClock);
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        g_Now = 1.0;
        m_Time->ResetTime(true);
        g_Calls.clear();
    }
    // The slot is emptied before the object is destroyed, so GetTimeManager cannot hand out a
    // freed manager. The saved clock and table go back last.
    void TearDown() override
    {
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
        SetTimeSinceStartupSource(m_PreviousClock);
        GetPlayerLoopCallbacks() = m_Saved;
    }

    // Builds the slot order of one frame. With two fixed steps, 31 to 41 appears twice in a row
    // between 30 and 42; with none, 30 is followed directly by 42.
    static std::vector<int> ExpectedOrder(int fixedSteps)
    {
        // Slot 3 runs before slot 2, so the opening cannot be written as a plain range.
        std::vector<int> order = {0, 1, 3, 2};
        auto range = [&order](int first, int last) {
            for (int slot = first; slot <= last; ++slot)
                order.push_back(slot);
        };
        range(4, 30);
        for (int step = 0; step < fixedSteps; ++step)
            range(31, 41);
        range(42, 62);
        // The pair 66 and 67 runs ahead of 63 to 65; numeric order returns at 68.
        order.insert(order.end(), {66, 67, 63, 64, 65});
        range(68, 85);
        // Slot 98 runs between 85 and 87. Slot 86 is not expected, and as the test fills it too, a
        // frame that called it would fail the comparison.
        order.push_back(98);
        range(87, 97);
        return order;
    }

    PlayerLoopCallbacks m_Saved{};
    TimeSinceStartupSource m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace

// The number of fixed steps is not written into the test. It is taken from a second time manager
// fed the same times, so the expectation follows the manager's own step length.
TEST_F(PlayerLoopTest, CallsEverySlotInItsOrderWithTheFixedBlockOncePerDueStep)
{
    FillLoopSlots(std::make_integer_sequence<int, PlayerLoopCallbacks::kLoopSlotCount>());
    GetPlayerLoopCallbacks().entries[5] = nullptr; // the recursive caller has its own test
    // A second clock on the same time says how many fixed steps each frame has due.
    TimeManager* shadow = NewObject<TimeManager>();
    // Reset while the clock still reads 1.0, just like the fixture's manager, so both have the
    // same steps due. It is never put in the manager slot, so the loop does not touch it.
    shadow->ResetTime(true);
    int frameWithSeveralSteps = 0;
    // The second 1.1 gives a frame in which no time has passed, and 1.15 one that is 0.05 later.
    for (double now : {1.1, 1.1, 1.15})
    {
        g_Now = now;
        g_Calls.clear();
        PlayerLoop();
        // Updating after the frame gives the same answer as before it, because the manual clock
        // has not moved.
        shadow->Update();
        int due = 0;
        // StepFixedTime returns true once for each step still due, so the loop runs until none is
        // left.
        while (shadow->StepFixedTime())
            ++due;
        frameWithSeveralSteps += due >= 2 ? 1 : 0;
        std::vector<int> expected = ExpectedOrder(due);
        // Slot 5 was emptied above and empty slots are skipped. It occurs exactly once in the
        // expected order, in the range from 4 to 30, so erasing one element is enough.
        expected.erase(std::find(expected.begin(), expected.end(), 5));
        EXPECT_EQ(g_Calls, expected) << "at " << now << ": " << due << " fixed steps due";
        EXPECT_FALSE(IsInsidePlayerLoop());
    }
    // Makes sure at least one frame really repeated the fixed block; otherwise the repeat could be
    // broken and the comparisons would still pass.
    EXPECT_GE(frameWithSeveralSteps, 1);
    DestroyAndFreeObject(shadow);
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedAndNoSlotRunsTwice)
{
    // Slots 4 and 6 surround the recursive caller. A nested frame let through would add a second 4
    // after the 5, and a refusal that ended the outer frame would lose the 6.
    GetPlayerLoopCallbacks().entries[4] = &Record<4>;
    GetPlayerLoopCallbacks().entries[5] = &Record<5>;
    GetPlayerLoopCallbacks().entries[6] = &Record<6>;
    LogCapture log;
    PlayerLoop();
    EXPECT_EQ(g_Calls, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(log.CountContaining("the PlayerLoop internal function has been called recursively", kLogTypeError), 1u);
    // The refused inner call must not leave the running mark set, or later frames would be refused
    // too.
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, AnEmptyTableRunsAFrameAndTheInstallerClearsOnlyItsOwnSlots)
{
    PlayerLoop(); // nothing installed: every slot is skipped
    EXPECT_TRUE(g_Calls.empty());

    // This slot is not one of the installer's, so its callback must survive both install and
    // uninstall. The 59 is only the number it records; the constant chooses the slot.
    GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences] = &Record<59>;
    InstallPlayerLoopCallbacks();
    EXPECT_NE(GetPlayerLoopCallbacks().entries[kLoopBehaviourUpdate], nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kLoopRenderTailHook], nullptr);
    PlayerLoop(); // the player's own callbacks with no managers beyond the clock
    // The player's own callbacks do not write to this list, so a single 59 shows that the foreign
    // callback ran once alongside them.
    EXPECT_EQ(g_Calls, (std::vector<int>{59}));
    UninstallPlayerLoopCallbacks();
    // Goes over the whole table, so a callback left behind in any entry is caught.
    for (int slot = 0; slot < PlayerLoopCallbacks::kEntryCount; ++slot)
    {
        if (slot != kLoopGeometryJobFences)
        {
            EXPECT_EQ(GetPlayerLoopCallbacks().entries[slot], nullptr) << "slot " << slot;
        }
    }
    EXPECT_NE(GetPlayerLoopCallbacks().entries[kLoopGeometryJobFences], nullptr);
}

TEST_F(PlayerLoopTest, AnAppliedResolutionRequestMakesTheNextFramePresent)
{
    // The test creates and cleans up the screen manager itself, so it must not start with one that
    // belongs to somebody else.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    InitScreenManager();
    InstallPlayerLoopCallbacks();
    // The first pass is the control: without a request the frame leaves both flags as they were
    // set. With a request the pending present is dropped and the next frame is told to present.
    for (bool requested : {false, true})
    {
        // Both flags start opposite to what an applied request leaves behind, so a change is
        // visible.
        SetFramePendingPresent(true);
        SetPresentOnNextFrame(false);
        if (requested)
            GetScreenManager().RequestResolution(320, 480, -1, -1);
        PlayerLoop();
        EXPECT_EQ(IsFramePendingPresent(), !requested);
        EXPECT_EQ(GetPresentOnNextFrame(), requested);
        EXPECT_FALSE(GetScreenManager().HasPendingResolution());
    }
    UninstallPlayerLoopCallbacks();
    CleanupScreenManager();
    // The flag is process-wide, so it is set to true again after the loop has changed it.
    SetPresentOnNextFrame(true);
}

TEST(PlayerPresent, ReadinessAndAPendingResolutionChangeDecideThePresent)
{
    struct Case
    {
        int readiness;
        bool presentOnNextFrame;
        bool presents;
    };
    // Readiness 1 presents even without the flag, 0 presents only with it, and other values such
    // as 2 or -1 do not present even when the flag is set.
    const Case cases[] = {{1, false, true}, {0, true, true}, {0, false, false}, {2, true, false}, {-1, true, false}};
    for (const Case& c : cases)
    {
        SetPresentOnNextFrame(c.presentOnNextFrame);
        SetFramePendingPresent(true);
        // The counter runs on for the whole process, so only its growth over this one call can be
        // checked.
        const unsigned long long before = GetPresentedFrameCount();
        PresentFrameIfNeeded(c.readiness);
        EXPECT_EQ(GetPresentedFrameCount() - before, c.presents ? 1u : 0u) << c.readiness << " " << c.presentOnNextFrame;
        // Only a real present clears the pending mark; a skipped one leaves the frame waiting.
        EXPECT_EQ(IsFramePendingPresent(), !c.presents);
        EXPECT_FALSE(GetPresentOnNextFrame()) << "consumed either way";
    }
}

namespace
{
class PlayerInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pause state outlives a test, so it is set to running both before and after each one.
        SetPlayerPauseState(kPlayerRunning);
    }
    void TearDown() override
    {
        SetPlayerPauseState(kPlayerRunning);
    }
    // Pause changes are ignored while this slot is empty, so the fixture keeps build settings in
    // it for the length of the test.
    NewManagerInSlot<BuildSettings> m_Build{kBuildSettingsSlot};
};

// One entry for each pause notice, in order: true for a pause, false for a resume.
std::vector<bool> g_PauseNotices;
void RecordPause(bool paused)
{
    g_PauseNotices.push_back(paused);
}
} // namespace

TEST_F(PlayerInterfaceTest, OnlyTheMainDisplayIsRenderedAndScreenSizesAreReadFreshForKnownScreens)
{
    EXPECT_TRUE(IsDisplayRendered(0));
    EXPECT_FALSE(IsDisplayRendered(1));
    EXPECT_FALSE(IsDisplayRendered(-1));
    ShellSetMainScreenSize(320, 568);
    const ExternalScreenSize* main = GetExternalScreenSize(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->width, 320);
    EXPECT_EQ(main->height, 568);
    ShellSetMainScreenSize(568, 320); // refreshed on every query
    EXPECT_EQ(GetExternalScreenSize(0)->width, 568);
    // Beyond the table, beyond the platform's screens, negative.
    for (int index : {8, 1, 7, -1})
        EXPECT_EQ(GetExternalScreenSize(index), nullptr) << index;
    // The screen size is kept by the shell outside the fixture, so the test sets it to zero when
    // done.
    ShellSetMainScreenSize(0, 0);
}

TEST_F(PlayerInterfaceTest, RenderingApisFollowTheBuildsListWithOpenGLES2AsTheFallback)
{
    struct Case
    {
        std::vector<int> renderers;
        int capacity;
        std::vector<int> apis;
    };
    // Renderer 16 gives API 4, 11 gives 3 and 8 gives 2. An unknown 99 gives nothing but still
    // uses up capacity: with 99, 11, 8, 16 and capacity 3 the 16 is not reached, leaving 3 and 2.
    // If nothing is found the answer is 2.
    const Case cases[] = {
        {{16, 11}, 3, {4, 3}}, {{8}, 3, {2}}, {{}, 3, {2}}, {{99}, 3, {2}}, {{99, 11, 8, 16}, 3, {3, 2}}, {{11, 8}, 1, {3}},
    };
    for (const Case& c : cases)
    {
        m_Build->m_GraphicsAPIs.clear();
        for (int renderer : c.renderers)
            m_Build->m_GraphicsAPIs.push_back(renderer);
        // One element larger than the largest capacity used and filled with -1, which is no API
        // number in these cases.
        int out[4] = {-1, -1, -1, -1};
        const int count = PlayerListRenderingApis(c.capacity, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.apis);
    }
}

TEST_F(PlayerInterfaceTest, PauseChangesNotifyOnceAndNeedTheGlobalManagers)
{
    EngineCallbackTable::Instance().playerPauseChanged().Register(&RecordPause, nullptr, nullptr);
    g_PauseNotices.clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    // Set to true first, so that the change made by pausing can be seen.
    screen.SetCursorInsideWindow(true);
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_TRUE(PlayerIsPaused());
    // Paused, the cursor is outside the window and may not be locked.
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_FALSE(screen.GetAllowCursorLock());
    CleanupScreenManager();
    // With false as the second argument the state changes without a notice. The next call asks for
    // the state already in force, so it is silent too, and the list keeps its single true.
    SetPlayerPause(kPlayerRunning, false);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(g_PauseNotices, (std::vector<bool>{true}));

    SetManagerBySlot(kBuildSettingsSlot, nullptr); // before the global managers: nothing changes
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_FALSE(PlayerIsPaused());
    EXPECT_EQ(g_PauseNotices.size(), 1u);
    // Taken out with the same function and data it was registered with; otherwise later pause
    // changes would still reach the recorder.
    EngineCallbackTable::Instance().playerPauseChanged().Unregister(&RecordPause, nullptr);
}

TEST_F(PlayerInterfaceTest, EveryPairOfOldAndNewPauseStatesNotifiesOnlyARealChange)
{
    struct Case
    {
        int before;
        int requested;
        bool pausedAfter;
        std::vector<bool> notices;
    };
    // 1 is no stored state: it asks for a pause, and while paused it changes nothing.
    const Case cases[] = {
        {kPlayerRunning, kPlayerRunning, false, {}},     {kPlayerRunning, 1, true, {true}},
        {kPlayerRunning, kPlayerPaused, true, {true}},   {kPlayerPaused, kPlayerRunning, false, {false}},
        {kPlayerPaused, 1, true, {}},                    {kPlayerPaused, kPlayerPaused, true, {}},
    };
    EngineCallbackTable::Instance().playerPauseChanged().Register(&RecordPause, nullptr, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.requested);
        // Brings the player to the starting state silently; the list is cleared afterwards, so
        // only the change under test is counted.
        SetPlayerPause(c.before, false);
        ASSERT_EQ(GetPlayerPauseState(), c.before);
        g_PauseNotices.clear();
        SetPlayerPause(c.requested, true);
        EXPECT_EQ(PlayerIsPaused(), c.pausedAfter);
        // A request of 1 is stored as kPlayerPaused, so reading the state back never gives 1.
        EXPECT_EQ(GetPlayerPauseState(), c.pausedAfter ? kPlayerPaused : kPlayerRunning);
        EXPECT_EQ(g_PauseNotices, c.notices);
    }
    SetPlayerPause(kPlayerRunning, false);
    EngineCallbackTable::Instance().playerPauseChanged().Unregister(&RecordPause, nullptr);
}

TEST(PlayerFrameRate, TheUnsetTargetGivesThirty)
{
    // -1 means that no target was set. The test relies on nothing earlier in the process having
    // set one.
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(PlayerGetTargetFrameRate(), 30);
}

TEST_F(PlayerLoopTest, CallsPostedToTheMainThreadRunInTheNextFrameOnlyWhileTheLoopIsInstalled)
{
    // Static, so the lambda can count without a capture; only a captureless lambda converts to a
    // plain function pointer.
    static int s_Runs = 0;
    // The initializer above runs once per process, so a repeated run of the test needs this reset.
    s_Runs = 0;
    const MainThreadCallQueue::Callback count = [](void*) { ++s_Runs; };
    MainThreadCallQueue::Get().Post(count, nullptr); // no loop yet: dropped
    InstallPlayerLoopCallbacks();
    MainThreadCallQueue::Get().Post(count, nullptr);
    EXPECT_EQ(s_Runs, 0);
    PlayerLoop();
    EXPECT_EQ(s_Runs, 1);
    // The second frame must not run the call again: a posted call leaves the queue when it runs.
    PlayerLoop();
    EXPECT_EQ(s_Runs, 1);
    UninstallPlayerLoopCallbacks();
    MainThreadCallQueue::Get().Post(count, nullptr);
    // Without the loop nothing would empty the queue, so the call must not be kept at all.
    EXPECT_EQ(MainThreadCallQueue::Get().GetQueuedCount(), 0u);
}
