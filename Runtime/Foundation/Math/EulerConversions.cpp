/*
 * Converts between Euler angles in radians and quaternions for six rotation orders. Both
 * directions use the same order convention, so converting back with the same order gives the same
 * rotation, though not always the same angles. The way back expects a unit quaternion, because the
 * asin of the middle axis depends on its length while the atan2 ratios do not.
 */
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    // A quaternion holds half the angle: 90° about x gives (0.7071, 0, 0, 0.7071).
    const Quaternionf qX(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const Quaternionf qY(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const Quaternionf qZ(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    // The last factor is applied first.
    switch (order)
    {
        // The enumerator names the axes in the order they are applied, so X, turned first, is the
        // rightmost factor.
        case kOrderXYZ: return (qZ * qY) * qX;
        case kOrderXZY: return (qY * qZ) * qX;
        case kOrderYZX: return (qX * qZ) * qY;
        case kOrderYXZ: return (qZ * qX) * qY;
        case kOrderZXY: return (qY * qX) * qZ;
        case kOrderZYX: return (qX * qY) * qZ;
        default: return Quaternionf::identity;
    }
}

namespace
{
// The single-precision value nearest 0.499999: |m| at or above it is the gimbal-lock band.
constexpr float kSingularityThreshold = 0.499999f;

// Rounding can push 2m slightly past 1, where asin would return NaN.
float ClampedAsin(float value)
{
    double clamped = double(value);
    clamped = clamped < -1.0 ? -1.0 : (clamped > 1.0 ? 1.0 : clamped);
    return float(std::asin(clamped));
}
} // namespace

// Per order: m decides the gimbal-lock band; the middle axis comes from asin(±2m), the outer two from
// atan2. In the band the first-applied angle is 0 and the last-applied absorbs the rest.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;

    Vector3f euler(0.0f, 0.0f, 0.0f);
    float m;
    switch (order)
    {
        case kOrderXYZ:
            m = xz - yw;
            // For this order 2m is the negative sine of the middle angle, hence the minus; orders
            // whose m is a sum have none.
            euler.y = -ClampedAsin(2.0f * m);
            // Near the pole both arguments of the regular atan2 calls shrink towards zero and
            // leave mostly rounding noise, so the other branch uses different products.
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
                euler.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
            }
            else
            {
                // At y = +90° only z minus x matters: x = 30° and z = 70° come back as x = 0° and
                // z = 40°. At -90° it is their sum.
                euler.z = std::atan2((xz - yw) * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
            }
            break;
        case kOrderXZY:
            m = xy + zw;
            euler.z = ClampedAsin(2.0f * m);
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
                euler.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
            }
            else
            {
                euler.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        case kOrderYZX:
            m = xy - zw;
            euler.z = -ClampedAsin(2.0f * m);
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
                euler.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
            }
            else
            {
                euler.x = std::atan2((xy - zw) * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
            }
            break;
        case kOrderYXZ:
            m = yz + xw;
            euler.x = ClampedAsin(2.0f * m);
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
                euler.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
            }
            else
            {
                euler.z = std::atan2((yz + xw) * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
            }
            break;
        case kOrderZXY:
            m = yz - xw;
            euler.x = -ClampedAsin(2.0f * m);
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
                euler.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
            }
            else
            {
                // Y is applied last here and takes the remainder: at x = +90°, z = 30° and y = 70°
                // give y = 40°.
                euler.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        case kOrderZYX:
            m = xz + yw;
            euler.y = ClampedAsin(2.0f * m);
            if (std::fabs(m) < kSingularityThreshold)
            {
                euler.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
                euler.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
            }
            else
            {
                // With this order the pole at y = +90° adds the outer angles: z = 30° and x = 40°
                // give x = 70°.
                euler.x = std::atan2((xz + yw) * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
            }
            break;
        // An unknown order yields zero angles, matching the identity that EulerToQuaternion
        // returns for one.
        default:
            break;
    }
    return euler;
}
