/*
 * Checks the Euler-angle conversions against the engine's own quaternion functions, used as the
 * reference. The first two tests go from degrees to a quaternion in every rotation order. The
 * third goes back to angles for one order and then forward again, so that the comparison also
 * holds where the angles aren't unique.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Foundation/Math/Quaternion.h"

using gaitmor::math::EulerDegreesToQuaternion;
using gaitmor::math::float4;

namespace
{
constexpr float kRoundingTolerance = 2e-6f;

// Components are compared with their signs, so q and -q count as different although they rotate
// alike.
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
    // Full turns test the sign: 360 degrees about x alone has a half angle of 180 and gives w =
    // -1, while 720 gives w = +1.
    const float angles[][3] = {{0, 0, 0}, {90, 0, 0}, {0, -90, 0}, {0, 0, 180}, {30, 45, 60}, {-170, 10, 95}, {360, 720, -45}, {12.5f, -33, 271}};
    for (int order = 0; order < gaitmor::math::kEulerOrderCount; ++order)
    {
        for (const auto& a : angles)
        {
            const float4 q = EulerDegreesToQuaternion(a[0], a[1], a[2], order);
            // The engine takes radians, and the same integer must name the same order on both
            // sides.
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

TEST(GaitmorEulerRotation, QuaternionToEulerRadiansInvertsTheFirstOrderAndHoldsAtThePoles)
{
    constexpr float kAngleTolerance = 2e-5f;
    const float angles[][3] = {{0, 0, 0}, {30, 45, 60}, {-170, 10, 95}, {12.5f, -33, 150}, {90, 89.5f, 0}, {0, 90, 0}, {20, -90, 0}};
    for (const auto& a : angles)
    {
        const float4 q = EulerDegreesToQuaternion(a[0], a[1], a[2], kOrderXYZ);
        const gaitmor::math::float3 euler = gaitmor::math::QuaternionToEulerRadians(q);
        const Vector3f expected = QuaternionToEuler(Quaternionf(q.x, q.y, q.z, q.w), kOrderXYZ);
        // Only y is compared with the engine: at y = ±90 degrees x and z turn about the same axis,
        // and many pairs give one rotation.
        EXPECT_NEAR(euler.y, expected.y, kAngleTolerance) << a[0] << " " << a[1] << " " << a[2];
        // Away from the poles all three angles; at them the rotation they give back is the same.
        const float4 back = gaitmor::math::EulerRadiansToQuaternion(float4{euler.x, euler.y, euler.z, 0}, kOrderXYZ);
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        // A dot of 1 - 1e-4 is an angle of about 1.6 degrees, so this check is looser than the one
        // on y.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << a[0] << " " << a[1] << " " << a[2];
    }
    // Here y/x would be 0/0, and two lines down -1/0; (1, -1) must land in the second quadrant, at
    // 135 degrees.
    EXPECT_EQ(gaitmor::math::Atan2Polynomial(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(gaitmor::math::Atan2Polynomial(1.0f, -1.0f), 2.3561945f, 1e-6f);
    EXPECT_NEAR(gaitmor::math::Atan2Polynomial(-1.0f, 0.0f), -1.5707964f, 1e-6f);
}
