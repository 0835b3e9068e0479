#pragma once

#include "Platform/GIKit/GIKitTypes.h"

// The three light kinds the solve lights clusters with. Directions point the way the light travels.
namespace GIKit
{
constexpr int kFalloffTableSize = 16;

struct DirectionalLight
{
    Float4 direction;
    Float4 colour;
};

struct PointLight
{
    Float4 position;
    Float4 colour;
    float range = 0.0f;
    float falloff[kFalloffTableSize] = {};
};

struct Spotlight
{
    Float4 position;
    Float4 direction;
    Float4 colour;
    float range = 0.0f;
    float outerAngle = 0.0f; // full cone angles in radians
    float innerAngle = 0.0f;
    float falloff[kFalloffTableSize] = {};
};

// Entry i holds the attenuation at distance i / 15 of the range: (1 - t²)² / (1 + 25 t²).
void GetDefaultFalloffTable(float table[kFalloffTableSize]);
// Linear between the two entries around distance / range; 0 at and beyond the range.
float SampleFalloff(const float table[kFalloffTableSize], float normalisedDistance);

// Irradiance the light brings to a point with a unit normal (colour x cosine x attenuation).
Float3 LightIrradiance(const DirectionalLight& light, const Float3& position, const Float3& normal);
Float3 LightIrradiance(const PointLight& light, const Float3& position, const Float3& normal);
Float3 LightIrradiance(const Spotlight& light, const Float3& position, const Float3& normal);
} // namespace GIKit
