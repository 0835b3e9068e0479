#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellLocation.h"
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

TEST(LocationServiceDelegate, UpdatesAndFailuresReachTheEngineState)
{
    ResetMotionState();
    LocationServiceDelegate delegate(GetPlayerLocationInput());
    EXPECT_EQ(delegate.LocationStatus(), 0);
    EXPECT_FALSE(delegate.shouldDisplayHeadingCalibration());
    EXPECT_EQ(delegate.DistanceFilter(), 500.0f);
    EXPECT_FALSE(ShellIsCompassAvailable());
    delegate.didUpdateLocations(nullptr, 0);
    EXPECT_EQ(delegate.LocationStatus(), 0) << "no location, no update";

    const ShellLocation places[] = {{1.0, 10, 20, 30, 5, 6}, {2.0, 48.5, 2.25, 35, 10, 12}};
    delegate.didUpdateLocations(places, 2);
    EXPECT_EQ(delegate.LocationStatus(), 2);
    EXPECT_EQ(GetLocationState().timestamp, 2.0);
    EXPECT_EQ(GetLocationState().latitude, 48.5f);
    EXPECT_EQ(GetLocationState().verticalAccuracy, 12.0f);

    ShellSetContentOrientation(4);
    delegate.didUpdateHeading({10, 350, 1, 2, 3, 4.5});
    ShellSetContentOrientation(0);
    EXPECT_EQ(delegate.HeadingStatus(), 2);
    EXPECT_EQ(GetHeadingState().magneticHeading, 280.0f);
    EXPECT_EQ(GetHeadingState().trueHeading, 260.0f);
    EXPECT_EQ(GetHeadingState().raw[0], 2.0f);
    EXPECT_EQ(GetHeadingState().raw[1], -1.0f);
    EXPECT_EQ(GetHeadingState().timestamp, 4.5);

    delegate.didFailWithError();
    EXPECT_EQ(delegate.LocationStatus(), 3);
    EXPECT_EQ(delegate.HeadingStatus(), 3);
    ResetMotionState();
}

TEST(LocationServiceDelegate, HeadingOffsetsByContentOrientation)
{
    struct Case
    {
        int orientation;
        float in, out;
    } const cases[] = {{1, 10, 10}, {2, 10, 190}, {3, 10, 100}, {4, 10, 280}, {4, 359.5f, 269.5f}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HeadingForOrientation(c.in, c.orientation), c.out) << c.orientation;
}
