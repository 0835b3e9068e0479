#include <gtest/gtest.h>

#include <initializer_list>

#include "Runtime/Meshes/CompressedAnimationCurve.h"

namespace
{
QuaternionCurve MakeCurve(std::initializer_list<float> times, bool differentSlopes)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    curve.curve.m_PreInfinity = 1;
    curve.curve.m_PostInfinity = 2;
    for (float time : times)
    {
        AnimationCurveQuaternion::Keyframe key;
        key.time = time;
        key.value = Quaternionf(0.6f, 0.8f, 0.0f, 0.0f);
        key.inSlope = Quaternionf(0.5f, -0.5f, 0.25f, 0.0f);
        key.outSlope = key.inSlope;
        curve.curve.GetKeyArray().push_back(key);
    }
    if (differentSlopes)
        curve.curve.GetKeyArray()[1].outSlope = Quaternionf(-1, 0, 0, 0);
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, TimesStartAtZeroAndKeepTheirSteps)
{
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuaternionCurve(compressed, MakeCurve({-0.5f, 0.0f, 1.0f}, false));
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.5f);
    EXPECT_EQ(back.path, "Root/Arm");
    EXPECT_EQ(back.curve.m_PostInfinity, 2);
    EXPECT_NEAR(back.curve.GetKey(2).value.y, 0.8f, 4e-3f);
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, 0.5f, 1.0f / 63.0f);
}

TEST(CompressedAnimationCurve, OutSlopesAreStoredOnlyWhenTheyDiffer)
{
    CompressedAnimationCurve same, different;
    CompressedAnimationCurve::CompressQuaternionCurve(same, MakeCurve({0, 1, 2}, false));
    CompressedAnimationCurve::CompressQuaternionCurve(different, MakeCurve({0, 1, 2}, true));
    EXPECT_EQ(same.m_Slopes.m_NumItems, 12u);
    EXPECT_EQ(different.m_Slopes.m_NumItems, 24u);
    QuaternionCurve back;
    CompressedAnimationCurve::DecompressQuaternionCurve(different, back);
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, -1.0f, 1e-6f);

    // Fewer values and slopes than steps: the missing keys get identity values and zero slopes.
    different.m_Values.m_NumItems = 1;
    different.m_Values.m_Data.resize_uninitialized(4);
    different.m_Slopes.m_NumItems = 2;
    CompressedAnimationCurve::DecompressQuaternionCurve(different, back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_EQ(back.curve.GetKey(2).value.w, 1.0f);
    EXPECT_EQ(back.curve.GetKey(2).inSlope.x, 0.0f);
}
