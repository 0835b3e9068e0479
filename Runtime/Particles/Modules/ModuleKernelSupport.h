#pragma once

// What the render-time modules' kernels share: the per-particle inputs their curves and gradients are
// evaluated at (arrays of the particle count rounded up to four, the padding lanes repeating the last
// particle as the storage's own padding does) and the size scaling of the two size modules.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class MinMaxGradient;
class ParticleAxisCurvesModule;
class ParticleStorage;
struct ParticleRecord;

// Age percent × 0.01: 0 at birth, 1 at death.
void FillNormalizedAges(const ParticleStorage& particles, float* t);
// |velocity + module velocity| mapped by `range` onto [0, 1] and clamped; an empty range maps finitely.
void FillSpeedTimes(const ParticleStorage& particles, const Vector2f& range, float* t);
// Each particle's fixed random value of the stream `salt`.
void FillRandomValues(const ParticleStorage& particles, uint32_t salt, float* r);

// The kernel times of every particle (the count rounded up to four, in the job allocator): the
// normalised ages, or with `speedRange` the speed times.
dynamic_array<float> KernelTimes(const ParticleStorage& particles, const Vector2f* speedRange);

// Multiplies the colour copies by the gradient at `t` (rounded c·g/255), drawing each particle's
// random value of stream `salt` only for the modes that read it. Reads the gradient only.
void TintColorsByGradient(const MinMaxGradient& gradient, const ParticleStorage& particles, const float* t, uint32_t salt, ColorRGBA32* colors);

// One particle's normalised age from its lifetimes; 0 without a start lifetime.
float NormalizedAge(const ParticleRecord& particle);
// One particle's speed time as FillSpeedTimes gives it.
float SpeedTime(const Vector3f& velocity, const Vector3f& moduleVelocity, const Vector2f& range);

// Multiplies the size copies by max(0, curve at t): x alone, or x, y and z with the storage's size3D,
// each axis by its own curve only with separate axes. Reads the curves only.
void ScaleSizesByCurves(const ParticleAxisCurvesModule& module, const ParticleStorage& particles, const float* t, uint32_t salt,
                        float* const sizes[3]);
// The same for one particle.
void ScaleSingleSizeByCurves(const ParticleAxisCurvesModule& module, float t, uint32_t randomSeed, uint32_t salt, bool size3D, float size[3]);
