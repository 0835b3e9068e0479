/*
 * Checks how AvatarPlayback stores recorded avatar states and finds them again by time. The tests
 * go through Record, which stamps the shared m_Avatar with a running number before each
 * RecordFrame, so a frame read back through Stamp tells which record it holds. AllocateFrames has
 * to come first, because recording without a buffer only logs an error. SelectFrame then moves the
 * cursor, which is also where the next record continues. The last test records a live controller
 * memory as well and looks at the snapshot that comes back.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimatorRecorder.h"
#include "Runtime/Animation/gaitmor/ControllerWorkspace.h"
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

using namespace gaitmor;

namespace
{
// A quarter is exact in binary, so the summed times 0, 0.25, 0.5 and so on can be compared with
// EXPECT_EQ.
constexpr float kRecordStep = 0.25f;

class AnimatorRecorder : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs before the members are destroyed, so m_Allocator is still there to take the memory
        // back.
        if (m_Controller != nullptr)
            DestroyControllerMemory(m_Controller, m_Allocator);
    }
    // Records stamped by their avatar x: record r (1-based) has x = r.
    void Record(AvatarPlayback& playback, int count, const ControllerMemory* controller = nullptr)
    {
        for (int r = 0; r < count; ++r)
        {
            // The same m_Avatar is changed for each record, so the stamps only differ later if a
            // frame keeps its own copy.
            m_Avatar.m_AvatarX.t.x = float(++m_Records);
            playback.RecordFrame(m_Avatar, controller, kRecordStep);
        }
    }
    // -1 stands for no memory; real stamps start at 1.
    static float Stamp(const AvatarMemory* memory) { return memory != nullptr ? memory->m_AvatarX.t.x : -1.0f; }

    AvatarMemory m_Avatar;
    int m_Records = 0;
    memory::ChainedAllocator m_Allocator{1 << 14};
    ControllerMemory* m_Controller = nullptr;
};

TEST_F(AnimatorRecorder, ARingOfThreeAfterFiveRecordsHoldsTheLastThree)
{
    AvatarPlayback playback(MemoryLabel::Animation);
    playback.AllocateFrames(3);
    Record(playback, 5);
    // Record r goes to slot (r - 1) % 3, so records 4 and 5 overwrite 1 and 2. The oldest one left
    // is record 3 in slot 2, the newest is record 5 in slot 1.
    EXPECT_EQ(playback.GetStartIndex(), 2);
    EXPECT_EQ(playback.GetStopIndex(), 1);
    const std::vector<RecordedFrame>& frames = playback.GetFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Stamp(static_cast<const AvatarMemory*>(frames[2].avatarMemory)), 3.0f);
    EXPECT_EQ(Stamp(static_cast<const AvatarMemory*>(frames[0].avatarMemory)), 4.0f);
    EXPECT_EQ(Stamp(static_cast<const AvatarMemory*>(frames[1].avatarMemory)), 5.0f);
    EXPECT_EQ(frames[2].time, 0.5f) << "the first record stood at 0";
    EXPECT_EQ(playback.GetStopTime(), 1.0f);
    EXPECT_EQ(playback.GetCursorTime(), 1.0f);

    struct Case
    {
        float time;
        float selected;
        float stamp;
    };
    // Each row picks the latest frame at or before the time, clamped to what the ring still holds:
    // 0.1 lies before the oldest frame and gives 0.5, 0.99 falls back to 0.75, and 7 gives the
    // stop time 1.
    const Case cases[] = {{0.1f, 0.5f, 3}, {0.5f, 0.5f, 3}, {0.6f, 0.5f, 3}, {0.75f, 0.75f, 4}, {0.99f, 0.75f, 4}, {1.0f, 1.0f, 5}, {7.0f, 1.0f, 5}};
    for (const Case& c : cases)
    {
        const AvatarMemory* avatar = nullptr;
        const ControllerMemory* controller = nullptr;
        EXPECT_EQ(playback.SelectFrame(c.time, avatar, controller), c.selected) << c.time;
        EXPECT_EQ(Stamp(avatar), c.stamp) << c.time;
        EXPECT_EQ(controller, nullptr);
        EXPECT_EQ(playback.GetCursorTime(), c.selected);
    }
}

TEST_F(AnimatorRecorder, WithoutABufferNothingIsRecordedAndEmptySelectionsGiveZero)
{
    AvatarPlayback playback(MemoryLabel::Animation);
    // Starts non-null so that the check below proves an empty selection clears the pointer.
    const AvatarMemory* avatar = &m_Avatar;
    const ControllerMemory* controller = nullptr;
    EXPECT_EQ(playback.SelectFrame(1.0f, avatar, controller), 0.0f);
    EXPECT_EQ(avatar, nullptr);
    EXPECT_EQ(playback.GetCursorTime(), -1.0f);
    EXPECT_EQ(playback.GetStopTime(), -1.0f);
    LogCapture log;
    Record(playback, 2);
    EXPECT_EQ(log.CountContaining("Could not record Animator. Frame allocation has failed."), 2u);
    EXPECT_EQ(playback.GetStartIndex(), -1);
    EXPECT_TRUE(playback.GetFrames().empty());

    playback.AllocateFrames(3);
    EXPECT_EQ(playback.SelectFrame(-5.0f, avatar, controller), 0.0f) << "a ring selected before any frame";
    EXPECT_EQ(playback.GetCursor(), -1);
}

TEST_F(AnimatorRecorder, ARingOfOneAndAnUnboundedBufferStayInRange)
{
    AvatarPlayback one(MemoryLabel::Animation);
    one.AllocateFrames(1);
    Record(one, 4);
    EXPECT_EQ(one.GetStartIndex(), 0);
    EXPECT_EQ(one.GetStopIndex(), 0);
    EXPECT_EQ(one.GetStopTime(), 0.75f);
    const AvatarMemory* avatar = nullptr;
    const ControllerMemory* controller = nullptr;
    // Of the four records at 0 to 0.75 only the last is left, so even time 0 selects 0.75.
    EXPECT_EQ(one.SelectFrame(0.0f, avatar, controller), 0.75f);
    EXPECT_EQ(Stamp(avatar), 4.0f);

    AvatarPlayback unbounded(MemoryLabel::Animation);
    unbounded.AllocateFrames(AvatarPlayback::kUnbounded);
    Record(unbounded, 4);
    ASSERT_EQ(unbounded.GetFrames().size(), 4u);
    EXPECT_EQ(unbounded.SelectFrame(0.3f, avatar, controller), 0.25f);
    // Recording from a cursor moved back overwrites after it instead of running past the frames.
    Record(unbounded, 1);
    // Selecting 0.3 put the cursor on slot 1 (0.25), so the new record goes to slot 2 at 0.25 +
    // 0.25 = 0.5 and the size stays 4.
    EXPECT_EQ(unbounded.GetFrames().size(), 4u);
    EXPECT_EQ(unbounded.GetCursor(), 2);
    EXPECT_EQ(unbounded.GetCursorTime(), 0.5f);
}

TEST_F(AnimatorRecorder, ARestoredControllerSnapshotResetsEveryMachinesGraph)
{
    using namespace state_machine_test;
    Machine machine;
    machine.states = {State{}, State{}};
    ControllerConstant* constant = BuildController({machine, machine}, {LayerSpec{0}, LayerSpec{1}}, m_Allocator);
    m_Controller = CreateControllerMemory(*constant, m_Allocator);
    ASSERT_NE(m_Controller, nullptr);
    ASSERT_EQ(m_Controller->m_StateMachineCount, 2u);
    AvatarPlayback playback(MemoryLabel::Animation);
    playback.AllocateFrames(2);
    Record(playback, 1, m_Controller);
    const AvatarMemory* avatar = nullptr;
    const ControllerMemory* restored = nullptr;
    playback.SelectFrame(0.0f, avatar, restored);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored, m_Controller) << "a snapshot, not the live memory";
    for (uint32_t i = 0; i < restored->m_StateMachineCount; ++i)
        EXPECT_TRUE(restored->m_StateMachineMemory[i]->m_ResetPlayableGraph);
    // The reset is asked for in the copy; recording and selecting must leave the live machine's
    // flag clear.
    EXPECT_FALSE(m_Controller->m_StateMachineMemory[0]->m_ResetPlayableGraph);
}
} // namespace
