/*
 * Feeds chosen readings through the shell's motion code and checks what reaches the input
 * callbacks after correction for the content orientation. Accelerometer samples are streamed from
 * a thread of their own between ShellStartMotionUpdates() and ShellStopMotionUpdates(). The
 * gyroscope, gravity, user acceleration and attitude are delivered when ShellUpdateMotion() is
 * called. The fixture puts its own motion source in place of the device's and gathers the
 * deliveries through s_Delivered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellMotion.h"

namespace
{
struct Delivered
{
    // Guards the samples and thread ids, which the motion thread adds while the test polls. The
    // fields below are read right after ShellUpdateMotion() and take no lock.
    std::mutex mutex;
    std::vector<float> acceleration; // x, y, z per sample
    std::vector<std::thread::id> threads;
    // No test delivers a 9, so a callback that was not called can be told from one that delivered
    // zero.
    float gyro[3] = {9, 9, 9}, unbiased[3] = {9, 9, 9}, user[3] = {9, 9, 9}, gravity[3] = {9, 9, 9};
    float attitude[4] = {9, 9, 9, 9};
    // One letter per callback in order of arrival, to check the sequence of a whole update.
    std::vector<char> order;
};
// The callbacks capture nothing and reach the record through this pointer, which is set from
// SetUp() to TearDown().
Delivered* s_Delivered = nullptr;

// Taking the array by reference keeps its size in the type, so an array of another length does not
// compile.
void Set3(float (&to)[3], float x, float y, float z, char tag)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
    s_Delivered->order.push_back(tag);
}

ShellMotionInput RecordingInput()
{
    ShellMotionInput input;
    input.didAccelerate = [](float x, float y, float z, double) {
        std::lock_guard<std::mutex> lock(s_Delivered->mutex);
        s_Delivered->acceleration.insert(s_Delivered->acceleration.end(), {x, y, z});
        s_Delivered->threads.push_back(std::this_thread::get_id());
    };
    input.setGyroRotationRate = [](float x, float y, float z) { Set3(s_Delivered->gyro, x, y, z, 'r'); };
    input.setGyroRotationRateUnbiased = [](float x, float y, float z) { Set3(s_Delivered->unbiased, x, y, z, 'u'); };
    input.setUserAcceleration = [](float x, float y, float z) { Set3(s_Delivered->user, x, y, z, 'a'); };
    input.setGravity = [](float x, float y, float z) { Set3(s_Delivered->gravity, x, y, z, 'g'); };
    input.setAttitude = [](float x, float y, float z, float w) {
        s_Delivered->attitude[0] = x;
        s_Delivered->attitude[1] = y;
        s_Delivered->attitude[2] = z;
        s_Delivered->attitude[3] = w;
        s_Delivered->order.push_back('q');
    };
    return input;
}

class ShellMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Delivered = &m_Delivered;
        ShellSetMotionSourceOverride(&m_Source);
        // Orientation 1 leaves readings unchanged, so a test that sets no other sees them as they
        // were given.
        ShellSetContentOrientation(1);
    }
    void TearDown() override
    {
        // The stop comes first: a sample arriving after s_Delivered is cleared would go through a
        // null pointer.
        ShellStopMotionUpdates();
        ShellSetMotionSourceOverride(nullptr);
        ShellResetFeatureSwitches();
        ShellSetContentOrientation(0);
        s_Delivered = nullptr;
    }
    size_t SampleCount()
    {
        std::lock_guard<std::mutex> lock(m_Delivered.mutex);
        // Each sample adds three floats.
        return m_Delivered.acceleration.size() / 3;
    }
    bool WaitForSamples(size_t count)
    {
        // Gives up after 400 waits of 5 ms, about two seconds, so a stream that never starts fails
        // the test instead of hanging it.
        for (int i = 0; i < 400 && SampleCount() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return SampleCount() >= count;
    }

    Delivered m_Delivered;
    ShellSetMotionSource m_Source;
};
} // namespace

TEST(ShellMotionOrientation, CorrectsVectorsByContentOrientation)
{
    // Orientation 2 negates x and y. Orientation 3 gives (-y, x, z), so (1, 2, 3) becomes (-2, 1,
    // 3), and 4 gives (y, -x, z), so it becomes (2, -1, 3). z is untouched, and values such as 0
    // and 7 change nothing.
    struct Case
    {
        int orientation;
        ShellVector3 in, out;
    } const cases[] = {
        {1, {1, 2, 3}, {1, 2, 3}},   {2, {1, 0, 0}, {-1, 0, 0}}, {2, {1, 2, 3}, {-1, -2, 3}},
        {3, {1, 0, 0}, {0, 1, 0}},   {3, {1, 2, 3}, {-2, 1, 3}}, {4, {1, 2, 3}, {2, -1, 3}},
        {0, {1, 2, 3}, {1, 2, 3}},   {7, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const ShellVector3 r = CorrectForOrientation(c.in, c.orientation);
        EXPECT_EQ(r.x, c.out.x) << c.orientation;
        EXPECT_EQ(r.y, c.out.y) << c.orientation;
        EXPECT_EQ(r.z, c.out.z) << c.orientation;
    }
}

TEST(ShellMotionOrientation, AttitudeIsTheProductWithTheOrientationQuaternion)
{
    const ShellQuaternion identity;
    // The identity times q is q itself.
    const ShellQuaternion upsideDown = AdjustAttitudeForOrientation(identity, 2);
    EXPECT_DOUBLE_EQ(upsideDown.z, 1.0);
    EXPECT_DOUBLE_EQ(upsideDown.w, 0.0);
    const ShellQuaternion right = AdjustAttitudeForOrientation(identity, 3);
    // 0.70710677 is a rounded square root of one half, the sine and cosine of half a quarter turn.
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the more exact 0.70710678
    // would fail here.
    EXPECT_DOUBLE_EQ(right.z, 0.70710677);
    EXPECT_DOUBLE_EQ(right.w, -0.70710677);
    const ShellQuaternion left = AdjustAttitudeForOrientation(identity, 4);
    EXPECT_DOUBLE_EQ(left.z, -0.70710677);
    EXPECT_DOUBLE_EQ(left.w, -0.70710677);
    // A general attitude, worked by hand: a = (1, 2, 3, 4), q = (0, 0, 1, 0):
    // x = a.y, y = -a.x, z = a.w, w = -a.z.
    const ShellQuaternion general = AdjustAttitudeForOrientation({1, 2, 3, 4}, 2);
    EXPECT_DOUBLE_EQ(general.x, 2.0);
    EXPECT_DOUBLE_EQ(general.y, -1.0);
    EXPECT_DOUBLE_EQ(general.z, 4.0);
    EXPECT_DOUBLE_EQ(general.w, -3.0);
    const ShellQuaternion portrait = AdjustAttitudeForOrientation({1, 2, 3, 4}, 1);
    EXPECT_DOUBLE_EQ(portrait.x, 1.0);
    EXPECT_DOUBLE_EQ(portrait.w, 4.0);
}

TEST_F(ShellMotionTest, AccelerometerStreamsCorrectedSamplesFromTheMotionThread)
{
    ShellSetContentOrientation(3);
    // Under orientation 3 this turns into (0, 1, 0), so the samples show whether the correction
    // was applied.
    m_Source.SetAcceleration({1, 0, 0});
    ShellStartMotionUpdates(200, RecordingInput());
    ASSERT_NE(ShellGetMotionManager(), nullptr);
    // The start takes a frequency and the manager an interval in seconds: 200 per second is 0.005.
    EXPECT_FLOAT_EQ(ShellGetMotionManager()->GetAccelerometerUpdateInterval(), 1.0f / 200.0f);
    ASSERT_TRUE(WaitForSamples(3));
    ShellStopMotionUpdates();
    EXPECT_EQ(ShellGetMotionManager(), nullptr);
    const size_t count = SampleCount();
    // Long enough for six more samples at 5 ms each, had the stream gone on.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(SampleCount(), count) << "no sample after the stop";
    // Read without the lock, which is possible because the stream has stopped.
    EXPECT_FLOAT_EQ(m_Delivered.acceleration[0], 0.0f);
    EXPECT_FLOAT_EQ(m_Delivered.acceleration[1], 1.0f);
    EXPECT_NE(m_Delivered.threads[0], std::this_thread::get_id());
}

TEST_F(ShellMotionTest, NoSamplesWithoutAccelerometerOrFrequency)
{
    m_Source.SetAcceleration({1, 0, 0});
    // A frequency of 0 still creates the manager but starts no stream.
    ShellStartMotionUpdates(0, RecordingInput());
    EXPECT_FALSE(ShellGetMotionManager()->IsAccelerometerActive());
    ShellStopMotionUpdates();
    m_Source.SetAccelerometerAvailable(false);
    ShellStartMotionUpdates(60, RecordingInput());
    EXPECT_FALSE(ShellGetMotionManager()->IsAccelerometerActive());
    // A second start keeps the first manager and starts nothing.
    m_Source.SetAccelerometerAvailable(true);
    // There has been no stop in between, so the accelerometer that is now available is not picked
    // up.
    ShellStartMotionUpdates(60, RecordingInput());
    EXPECT_FALSE(ShellGetMotionManager()->IsAccelerometerActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SampleCount(), 0u);
}

TEST_F(ShellMotionTest, UpdateMotionDeliversZerosWithoutManagerOrWithTheSwitchOff)
{
    ShellUpdateMotion(RecordingInput());
    // Without a manager the five callbacks are still called, in this order, so the receiver keeps
    // no old values.
    EXPECT_EQ(m_Delivered.order, (std::vector<char>{'r', 'u', 'a', 'g', 'q'}));
    EXPECT_EQ(m_Delivered.gyro[0], 0.0f);
    // The resting attitude is (0, 0, 0, 1), the identity. Four zeros would not be a rotation.
    EXPECT_EQ(m_Delivered.attitude[3], 1.0f);
    EXPECT_FALSE(ShellIsGyroAvailable());

    m_Source.SetGyroRotationRate({1, 2, 3});
    ShellStartMotionUpdates(0, RecordingInput());
    // Availability tells of the hardware and not of running updates: it is true here although the
    // rotation rate below stays zero.
    EXPECT_TRUE(ShellIsGyroAvailable());
    ShellUpdateMotion(RecordingInput());
    EXPECT_EQ(m_Delivered.gyro[0], 0.0f) << "gyroscope updates are not started with the switch off";
}

TEST_F(ShellMotionTest, UpdateMotionCopiesReadingsWithTheSwitchOn)
{
    // Set before the start, because that is where it is decided whether gyroscope updates run.
    g_ShellGyroscopeAndMotionEnabled = true;
    ShellSetContentOrientation(2);
    m_Source.SetGyroRotationRate({1, 2, 3});
    ShellDeviceMotion motion;
    // Differs from the gyroscope's own (1, 2, 3), so that a mix-up of the raw and the unbiased
    // rate would show.
    motion.rotationRate = {4, 5, 6};
    motion.userAcceleration = {0.5, 0, 0};
    motion.gravity = {0, -1, 0};
    motion.attitude = {1, 2, 3, 4};
    m_Source.SetDeviceMotion(motion);
    ShellStartMotionUpdates(0, RecordingInput());
    ShellUpdateMotion(RecordingInput());
    // Orientation 2 negates x and y in each vector: (1, 2, 3) arrives as (-1, -2, 3), and
    // gravity's y of -1 as 1. The attitude (1, 2, 3, 4) becomes (2, -1, 4, -3).
    EXPECT_EQ(m_Delivered.gyro[0], -1.0f);
    EXPECT_EQ(m_Delivered.gyro[1], -2.0f);
    EXPECT_EQ(m_Delivered.gyro[2], 3.0f);
    EXPECT_EQ(m_Delivered.unbiased[0], -4.0f);
    EXPECT_EQ(m_Delivered.user[0], -0.5f);
    EXPECT_EQ(m_Delivered.gravity[1], 1.0f);
    EXPECT_EQ(m_Delivered.attitude[0], 2.0f);
    EXPECT_EQ(m_Delivered.attitude[3], -3.0f);
}
