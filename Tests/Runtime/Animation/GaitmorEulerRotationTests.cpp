#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Foundation/Math/Quaternion.h"

using gaitmor::math::EulerDegreesToQuaternion;
using gaitmor::math::float4;

namespace
{
constexpr float kRoundingTolerance = 2e-6f;

void ExpectNear(const float4& q, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(q.x, x, kRoundingTolerance) << what;
    EXPECT_NEAR(q.y, y, kRoundingTolerance) << what;
    EXPECT_NEAR(q.z, z, kRoundingTolerance) << what;
    EXPECT_NEAR(q.w, w, kRoundingTolerance) << what;
}
} // namespace

TEST(GaitmorEulerRotation, EveryOrderMatchesTheEngineConversion)
{
    const float angles[][3] = {{0, 0, 0}, {90, 0, 0}, {0, -90, 0}, {0, 0, 180}, {30, 45, 60}, {-170, 10, 95}, {360, 720, -45}, {12.5f, -33, 271}};
    for (int order = 0; order < gaitmor::math::kEulerOrderCount; ++order)
    {
        for (const auto& a : angles)
        {
            const float4 q = EulerDegreesToQuaternion(a[0], a[1], a[2], order);
            const Quaternionf expected =
                EulerToQuaternion(Vector3f(a[0] * gaitmor::math::kDegreesToRadians, a[1] * gaitmor::math::kDegreesToRadians,
                                           a[2] * gaitmor::math::kDegreesToRadians),
                                  RotationOrder(order));
            ExpectNear(q, expected.x, expected.y, expected.z, expected.w, "order and angles");
        }
    }
}

TEST(GaitmorEulerRotation, SingleAxisIsTheSameForEveryOrderAndTheOrderMatters)
{
    const float half = std::sqrt(0.5f);
    for (int order = 0; order < gaitmor::math::kEulerOrderCount; ++order)
    {
        ExpectNear(EulerDegreesToQuaternion(0, 0, 0, order), 0, 0, 0, 1, "zero angles");
        ExpectNear(EulerDegreesToQuaternion(90, 0, 0, order), half, 0, 0, half, "x alone");
    }
    const float4 zyx = EulerDegreesToQuaternion(30, 45, 60, kOrderXYZ);
    const float4 xyz = EulerDegreesToQuaternion(30, 45, 60, kOrderZYX);
    EXPECT_GT(std::fabs(zyx.x - xyz.x) + std::fabs(zyx.z - xyz.z), 0.1f);
}
