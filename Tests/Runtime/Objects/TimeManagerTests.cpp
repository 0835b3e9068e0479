/*
 * Drives a time manager from a clock the test sets by hand and checks frame times, fixed steps,
 * level loads, stored values and the manager slot. A typical test sets the clock, calls ResetTime,
 * then for each frame moves the clock, calls Update and runs StepFixedTime until it returns false.
 * The first Update after a reset passes no time and the second passes a nominal step, so real
 * elapsed time counts only from the third. Later tests load damaged settings and check that they
 * are brought into range and that the fixed-step loop still ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// Clock reading in seconds, shared by all tests in this file through ManualClock; SetUp puts it
// back to 0.
double s_Now = 0.0;
double ManualClock()
{
    return s_Now;
}

// A time manager on a clock the test sets.
class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock is in place and at zero before the manager is created, so nothing the
        // manager reads while being set up comes from the real clock. TearDown works in the
        // reverse order.
        m_Previous = SetTimeSinceStartupSource(&ManualClock);
        s_Now = 0.0;
        m_Time = NewObject<TimeManager>();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Time);
        SetTimeSinceStartupSource(m_Previous);
    }

    // Runs the fixed-step block as the player loop does; gives up (and fails) past limit steps.
    int RunFixedSteps(int limit = 100000)
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            // The limit itself is allowed; the step after it records the failure and leaves the
            // loop, so a clock that is stuck cannot hang the test run.
            if (++steps > limit)
            {
                ADD_FAILURE() << "the fixed-step loop does not end";
                break;
            }
        }
        return steps;
    }

    TimeManager* m_Time = nullptr;
    TimeSinceStartupSource m_Previous = nullptr;
};

// Widened from float on purpose: 0.02f differs from the double 0.02 by about 4.5e-10, far more
// than EXPECT_DOUBLE_EQ tolerates.
const double kNominal = static_cast<double>(0.02f);
const double kTiny = static_cast<double>(1e-5f);
} // namespace

TEST_F(TimeManagerTest, ConstructionGivesTheStoredDefaults)
{
    EXPECT_FLOAT_EQ(m_Time->GetFixedTimestep(), 0.02f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.03f);
    m_Time->SetTimeScale(4.0f);
    m_Time->Reset();
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
}

// One row per frame: the clock reading, then the frame time and fixed steps that frame must give.
TEST_F(TimeManagerTest, FramesAndFixedStepsFollowTheClock)
{
    // 0.125 and 0.5 are exact in binary, so the fixed clock adds up without rounding and the step
    // counts below are reliable.
    m_Time->SetFixedTimestep(0.125f);
    m_Time->SetMaximumDeltaTime(0.5f);
    s_Now = 100.0;
    m_Time->ResetTime(true);

    struct Frame
    {
        double now;
        float timeScale;
        double frameTime;
        int fixedSteps;
        const char* what;
    };
    const double t2 = kNominal;
    const double t3 = 100.5 - (100.25 - t2); // scale 1: exactly the elapsed real time
    const double t4 = t3 + 0.5;              // a 2 s stall advances by the maximum step
    const double t5 = t4 + kTiny;            // no time since the last frame: the least step
    const double t6 = t5 + 0.25;             // scale 2 doubles 0.125 real seconds
    const double t7 = t6;                    // scale 0 freezes the frame clock
    // A fixed step runs while its time is not past the frame time. After the step at 0, frame time
    // 0.02 allows none, 0.27 allows 0.125 and 0.25, and 0.77 allows 0.375, 0.5, 0.625 and 0.75.
    // The next frame adds too little to reach 0.875, and 1.02 then allows 0.875 and 1.0.
    const Frame frames[] = {
        {100.0, 1.0f, 0.0, 1, "first frame after the reset: counted, no time; one fixed step at 0"},
        {100.25, 1.0f, t2, 0, "first frame after the pause flag: the nominal 0.02"},
        {100.5, 1.0f, t3, 2, "real time"},
        {102.5, 1.0f, t4, 4, "stall"},
        {102.5, 1.0f, t5, 0, "same instant"},
        {102.625, 2.0f, t6, 2, "time scale 2"},
        {103.0, 0.0f, t7, 0, "time scale 0"},
    };
    int frameCount = 0;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.what);
        s_Now = frame.now;
        m_Time->SetTimeScale(frame.timeScale);
        m_Time->Update();
        EXPECT_EQ(m_Time->GetFrameCount(), ++frameCount);
        EXPECT_EQ(m_Time->GetRenderFrameCount(), frameCount);
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), frame.frameTime);
        // Real time is neither scaled nor limited, so it follows the clock through the stall and
        // the frozen frame.
        EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStartup(), frame.now - 100.0);
        EXPECT_EQ(RunFixedSteps(), frame.fixedSteps);
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), frame.frameTime); // the frame clock is active again
        EXPECT_LE(m_Time->GetFixedStepTime(), frame.frameTime);
    }
    // The last frame ran at scale 0, yet the unscaled delta still reports the 0.375 real seconds
    // that passed.
    EXPECT_DOUBLE_EQ(m_Time->GetUnscaledDeltaTime(), 103.0 - 102.625);
}

TEST_F(TimeManagerTest, InsideAFixedStepTheFixedClockIsActive)
{
    s_Now = 1.0;
    m_Time->ResetTime(true);
    m_Time->Update();
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsInsideFixedStep());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    // The next step would be at 0.02, beyond the frame time of 0, so the call returns false and
    // also makes the frame clock active again. Stopping the loop early would leave the fixed clock
    // in place.
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f); // the frame clock's nominal delta after a reset
}

TEST_F(TimeManagerTest, LevelLoadRestartsTheLevelClockOnly)
{
    s_Now = 0.0;
    m_Time->ResetTime(true);
    for (double now : {0.0, 0.1, 0.2, 0.3})
    {
        s_Now = now;
        m_Time->Update();
    }
    const double before = m_Time->GetCurTime();
    // Loading a level resets the level clock but keeps the total time. The two updates that follow
    // behave like the first two after a reset: no time, then the nominal step, whatever the clock
    // says.
    m_Time->DidLoadLevel();
    EXPECT_DOUBLE_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    s_Now = 0.4;
    m_Time->Update(); // counted, no time passes
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), before);
    s_Now = 0.5;
    m_Time->Update(); // the nominal step
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), before + kNominal);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), kNominal, 1e-12);
}

TEST_F(TimeManagerTest, RealtimeSinceStartCountsFromTheReset)
{
    s_Now = 7.0;
    m_Time->ResetTime(true);
    // No Update is called after the clock moves, so this value must come straight from the clock:
    // 9.5 - 7.0 = 2.5.
    s_Now = 9.5;
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStart(), 2.5);
}

// Stored values are repaired on the load path (the persistence layer calls only OnAfterLoad), and
// the fixed-step loop ends for every one of them.
TEST_F(TimeManagerTest, DamagedStoredValuesAreRepairedWhenLoaded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fixed, maximum, scale, particle;
        float repairedFixed, repairedMaximum, repairedScale, repairedParticle;
    };
    const float third = 1.0f / 3.0f;
    // Fixed steps are kept within 0.0001 and 10, and time scales within 0 and 100; NaN falls back
    // to the default. An infinite maximum also gives the default, while a huge finite one is cut
    // to 10. Neither maximum may be below the fixed step: an infinite step becomes 10 and raises
    // both to 10, and a maximum of 0.001 rises to 0.02.
    const Case cases[] = {
        {0.0f, third, 1.0f, 0.03f, 0.0001f, third, 1.0f, 0.03f},
        {-2.0f, third, 1.0f, 0.03f, 0.0001f, third, 1.0f, 0.03f},
        {nan, third, 1.0f, 0.03f, 0.02f, third, 1.0f, 0.03f},
        {inf, third, 1.0f, 0.03f, 10.0f, 10.0f, 1.0f, 10.0f},
        {0.02f, 0.001f, 1.0f, 0.001f, 0.02f, 0.02f, 1.0f, 0.02f},
        {0.02f, nan, nan, nan, 0.02f, third, 1.0f, 0.03f},
        {0.02f, inf, inf, -inf, 0.02f, third, 100.0f, 0.03f},
        {0.02f, third, -3.0f, 0.03f, 0.02f, third, 0.0f, 0.03f},
        {0.0001f, 1e27f, 1e30f, 0.03f, 0.0001f, 10.0f, 100.0f, 0.03f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fixed << " " << c.maximum << " " << c.scale << " " << c.particle);
        std::vector<uint8_t> bytes;
        AppendBytes(bytes, c.fixed);
        AppendBytes(bytes, c.maximum);
        AppendBytes(bytes, c.scale);
        AppendBytes(bytes, c.particle);
        TimeManager* loaded = NewObject<TimeManager>();
        ASSERT_TRUE(ReadStreamInto(*loaded, bytes));
        loaded->OnAfterLoad(0);
        EXPECT_EQ(loaded->GetFixedTimestep(), c.repairedFixed);
        EXPECT_EQ(loaded->GetMaximumDeltaTime(), c.repairedMaximum);
        EXPECT_EQ(loaded->GetTimeScale(), c.repairedScale);
        EXPECT_EQ(loaded->GetMaximumParticleDeltaTime(), c.repairedParticle);
        // The stored inverse has to follow the repaired step, for instance 10000 for 0.0001, and
        // not the damaged value that was read.
        EXPECT_EQ(loaded->GetFixedTime().invDeltaTime, 1.0f / c.repairedFixed);

        s_Now = 0.0;
        loaded->ResetTime(true);
        for (double now : {0.0, 1.0, 50.0})
        {
            s_Now = now;
            loaded->Update();
            int steps = 0;
            // The bound fits the last row: 10 seconds at scale 100 in steps of 0.0001 makes
            // 10,000,000 steps, plus one. A loop that never ended would stop at 10,000,002 and
            // fail the check.
            while (loaded->StepFixedTime() && steps <= 10000001)
                ++steps;
            EXPECT_LE(steps, 10000001);
        }
        DestroyAndFreeObject(loaded);
    }
}

// A fixed timestep that was never repaired cannot hold the loop either.
TEST_F(TimeManagerTest, AStepThatCannotAdvanceTheFixedClockEndsTheLoop)
{
    for (float step : {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f})
    {
        m_Time->SetFixedTimestep(step);
        s_Now = 0.0;
        m_Time->ResetTime(true);
        s_Now = 1.0;
        // Two updates are needed, because the first after a reset passes no time. Only the second
        // puts the frame clock ahead of the fixed clock, where a step that adds nothing could
        // repeat forever.
        m_Time->Update();
        m_Time->Update();
        EXPECT_LE(RunFixedSteps(10), 1); // at most the first step after the reset
    }
}

TEST_F(TimeManagerTest, StoredFormIsFourFloatsInEveryBackend)
{
    m_Time->SetFixedTimestep(0.01f);
    m_Time->SetMaximumDeltaTime(0.1f);
    m_Time->SetTimeScale(0.5f);
    m_Time->SetMaximumParticleDeltaTime(0.05f);
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Time);
    std::vector<uint8_t> expected;
    for (float value : {0.01f, 0.1f, 0.5f, 0.05f})
        AppendBytes(expected, value);
    EXPECT_EQ(bytes, expected);
    ExpectRoundTripsThroughEveryBackend(*m_Time);

    std::vector<uint8_t> swapped;
    for (float value : {0.04f, 0.2f, 3.0f, 0.06f})
        AppendReversedBytes(swapped, value);
    TimeManager* read = NewObject<TimeManager>();
    ReadStream<SwappingStreamReader>(swapped, 64, [&](SwappingStreamReader& reader) { read->VirtualTransfer(reader); });
    EXPECT_EQ(read->GetFixedTimestep(), 0.04f);
    EXPECT_EQ(read->GetMaximumDeltaTime(), 0.2f);
    EXPECT_EQ(read->GetTimeScale(), 3.0f);
    EXPECT_EQ(read->GetMaximumParticleDeltaTime(), 0.06f);
    DestroyAndFreeObject(read);

    const TypeTree tree = TypeTreeOf(*m_Time);
    std::vector<std::string> names;
    // The names are part of the stored form, spaces included, so renaming a field or changing the
    // order of the transfers fails here even when the bytes stay the same.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"float Fixed Timestep", "float Maximum Allowed Timestep",
                                               "float m_TimeScale", "float Maximum Particle Timestep"}));
    EXPECT_STREQ(tree.Root().Type(), "TimeManager");
}

TEST_F(TimeManagerTest, TheSlotReadsAsATimeManagerOnlyWhileItHoldsOne)
{
    TagManager* other = NewObject<TagManager>();
    TimeManager* second = NewObject<TimeManager>();
    struct Case
    {
        GameManager* stored;
        TimeManager* expected;
    };
    // Each manager in turn, twice: the second read of a slot must agree with the first.
    const Case cases[] = {{nullptr, nullptr}, {m_Time, m_Time}, {other, nullptr}, {second, second},
                          {m_Time, m_Time},   {nullptr, nullptr}, {other, nullptr}};
    for (const Case& c : cases)
    {
        SetManagerBySlot(kTimeManagerSlot, c.stored);
        EXPECT_EQ(GetTimeManager(), c.expected);
        EXPECT_EQ(GetTimeManager(), c.expected);
    }

    // A destroyed time manager's address must not keep passing the check: the next object there may be
    // of another class.
    SetManagerBySlot(kTimeManagerSlot, second);
    // This read makes the manager the one last checked. Destroying it must then clear both the
    // slot and the remembered address, as the test empties the slot itself only afterwards.
    ASSERT_EQ(GetTimeManager(), second);
    DestroyAndFreeObject(second);
    EXPECT_EQ(GetTimeManager(), nullptr);
    EXPECT_NE(g_CheckedTimeManager.load(), static_cast<GameManager*>(second));
    SetManagerBySlot(kTimeManagerSlot, nullptr);
    DestroyAndFreeObject(other);
}
