/*
 * Computes the irradiance that directional, point and spot lights bring to a surface point. Point
 * and spot lights share one helper for direction, cosine and distance attenuation, which reads the
 * falloff table carried by the light; the spotlight then multiplies in its cone. Points that a
 * light can't reach get zero.
 */
#include "Platform/GIKit/GIKitLights.h"

#include <algorithm>
#include <cmath>

namespace GIKit
{
namespace
{
constexpr float kFalloffSteepness = 25.0f;

Float3 Scaled(const Float4& colour, float scale)
{
    return Float3{colour.x * scale, colour.y * scale, colour.z * scale};
}

// Cosine and attenuation towards a light at a position; false when the point is out of range.
bool TowardsLight(const Float4& lightPosition, float range, const float* falloff, const Float3& position,
                  const Float3& normal, Float3& toLight, float& weight)
{
    const Float3 d{lightPosition.x - position.x, lightPosition.y - position.y, lightPosition.z - position.z};
    const float distance = std::sqrt(Dot(d, d));
    // Rejecting zero distance also protects the division below.
    if (range <= 0.0f || distance >= range || distance <= 0.0f)
        return false;
    toLight = Float3{d.x / distance, d.y / distance, d.z / distance};
    // The clamp gives surfaces facing away zero weight instead of negative light.
    weight = std::max(0.0f, Dot(normal, toLight)) * SampleFalloff(falloff, distance / range);
    return true;
}
} // namespace

void GetDefaultFalloffTable(float table[kFalloffTableSize])
{
    for (int i = 0; i < kFalloffTableSize; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(kFalloffTableSize - 1);
        // The window brings the last entry to exactly 0, so light fades out at the range without a
        // step; entry 0 is 1.
        const float window = 1.0f - t * t;
        table[i] = window * window / (1.0f + kFalloffSteepness * t * t);
    }
}

float SampleFalloff(const float table[kFalloffTableSize], float normalisedDistance)
{
    // The negated comparison also catches NaN, which would otherwise reach the integer cast.
    if (!(normalisedDistance >= 0.0f) || normalisedDistance >= 1.0f)
        return 0.0f;
    const float position = normalisedDistance * static_cast<float>(kFalloffTableSize - 1);
    // The input is below 1, so index is at most 14 and index + 1 stays in the table. For example,
    // 0.5 gives position 7.5, halfway between entries 7 and 8.
    const int index = static_cast<int>(position);
    const float fraction = position - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

Float3 LightIrradiance(const DirectionalLight& light, const Float3&, const Float3& normal)
{
    const Float3 toLight{-light.direction.x, -light.direction.y, -light.direction.z};
    const float length = std::sqrt(Dot(toLight, toLight));
    if (length <= 0.0f)
        return Float3{};
    // Dividing by the length lets the direction have any non-zero length.
    return Scaled(light.colour, std::max(0.0f, Dot(normal, toLight) / length));
}

Float3 LightIrradiance(const PointLight& light, const Float3& position, const Float3& normal)
{
    Float3 toLight;
    float weight = 0.0f;
    if (!TowardsLight(light.position, light.range, light.falloff, position, normal, toLight, weight))
        return Float3{};
    return Scaled(light.colour, weight);
}

Float3 LightIrradiance(const Spotlight& light, const Float3& position, const Float3& normal)
{
    Float3 toLight;
    float weight = 0.0f;
    if (!TowardsLight(light.position, light.range, light.falloff, position, normal, toLight, weight))
        return Float3{};
    const Float3 axis{light.direction.x, light.direction.y, light.direction.z};
    const float axisLength = std::sqrt(Dot(axis, axis));
    if (axisLength <= 0.0f)
        return Float3{};
    // The minus sign is needed because toLight points to the light while the axis points away from
    // it.
    const float cosAngle = -Dot(toLight, axis) / axisLength;
    // The light stores full cone angles, so half of each is measured from the axis.
    const float cosOuter = std::cos(light.outerAngle * 0.5f);
    const float cosInner = std::cos(light.innerAngle * 0.5f);
    float cone = 0.0f;
    // The blend is linear in the cosine: with cosOuter 0.5 and cosInner 1, a cosAngle of 0.75
    // gives 0.5. When the inner angle is not smaller than the outer, the edge is hard and the
    // division is never reached.
    if (cosAngle >= cosInner)
        cone = 1.0f;
    else if (cosAngle > cosOuter && cosInner > cosOuter)
        cone = (cosAngle - cosOuter) / (cosInner - cosOuter);
    return Scaled(light.colour, weight * cone);
}
} // namespace GIKit
