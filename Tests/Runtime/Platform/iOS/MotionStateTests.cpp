#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellMotion.h"
#include "Runtime/Platform/iOS/MotionState.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/TouchPool.h"

namespace
{
class MotionStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetMotionState();
        StartInputProcessing();
        ShellSetMotionSourceOverride(&m_Source);
    }
    void TearDown() override
    {
        ShellStopMotionUpdates();
        ShellSetMotionSourceOverride(nullptr);
        ShellResetFeatureSwitches();
        ShellSetContentOrientation(0);
        ShutdownInputProcessing();
        ResetMotionState();
    }
    ShellSetMotionSource m_Source;
};
} // namespace

TEST_F(MotionStateTest, StartsAtRestWithTheIdentityAttitude)
{
    const MotionState& state = GetMotionState();
    EXPECT_EQ(state.gravity[1], 0.0f);
    EXPECT_EQ(state.attitude[3], 1.0f);
    EXPECT_EQ(state.attitude[0], 0.0f);
    EXPECT_FALSE(PlayerGyroAvailable()) << "no motion manager yet";
}

TEST_F(MotionStateTest, TheShellsPerFrameCopyLandsInTheMotionStateThroughTheSetters)
{
    g_ShellGyroscopeAndMotionEnabled = true;
    ShellSetContentOrientation(4);
    m_Source.SetGyroRotationRate({1, 2, 3});
    ShellDeviceMotion motion;
    motion.gravity = {0, -1, 0};
    motion.userAcceleration = {0.5, 0, 0};
    motion.rotationRate = {0, 0, 1};
    m_Source.SetDeviceMotion(motion);
    ShellStartMotionUpdates(0, GetPlayerMotionInput());
    EXPECT_TRUE(PlayerGyroAvailable());
    ShellUpdateMotion(GetPlayerMotionInput());
    const MotionState& state = GetMotionState();
    // Orientation 4: (x, y, z) -> (y, -x, z).
    EXPECT_EQ(state.rotationRate[0], 2.0f);
    EXPECT_EQ(state.rotationRate[1], -1.0f);
    EXPECT_EQ(state.gravity[0], -1.0f);
    EXPECT_EQ(state.userAcceleration[1], -0.5f);
    EXPECT_EQ(state.rotationRateUnbiased[2], 1.0f);
    EXPECT_FLOAT_EQ(state.attitude[2], -0.70710677f);
    EXPECT_FLOAT_EQ(state.attitude[3], -0.70710677f);
}

TEST_F(MotionStateTest, AccelerometerSamplesFromTheMotionThreadReachTheSampleQueue)
{
    ShellSetContentOrientation(2);
    m_Source.SetAcceleration({1, 0, 0});
    ShellStartMotionUpdates(250, GetPlayerMotionInput());
    for (int i = 0; i < 400 && GetAccelerationSampleCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ShellStopMotionUpdates();
    ASSERT_GE(GetAccelerationSampleCount(), 2);
    AccelerationSample sample{};
    ASSERT_TRUE(GetAccelerationSample(1, sample));
    EXPECT_EQ(sample.x, -1.0f);
    EXPECT_GT(sample.deltaTime, 0.0f);
}
