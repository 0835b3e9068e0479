#pragma once

// The particles' turbulence field: gradient noise in one, two or three dimensions with its analytic
// partial derivatives, the fractal sum over octaves, and the six kernels that turn three samples per
// particle into a curl-like velocity. Four lanes at a time; the tables are read-only.

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTicket.h"

constexpr int kNoiseLanes = 4;
constexpr int kNoiseCellMask = 255;
// The kernels' lower bound on the frequency (the value check's is 0.0001; animation writes skip it).
constexpr float kNoiseLowestFrequency = 0.00001f;
constexpr float kNoiseHighestFrequency = 100000.0f;

extern const float NoiseGradients2D[8][2];
extern const float NoiseGradients3D[16][3];

// Up to three coordinates, four lanes each; a dimension reads only its first ones.
struct NoisePoint
{
    float c[3][kNoiseLanes];
};

// The partial derivatives along the first (a) and second (b) coordinate, four lanes each.
struct NoiseDerivativePair
{
    float a[kNoiseLanes];
    float b[kNoiseLanes];
};

// The derivatives of the noise sampled at f · p, times 2f (1D, b = 0), √2·f (2D) or f (3D).
template <int Dimension>
void NoiseDerivatives(const NoisePoint& p, const float f[kNoiseLanes], NoiseDerivativePair& out);

// The weighted mean of `octaves` samples, each octave at octaveScale times the previous frequency
// and octaveMultiplier times its weight. Octave frequencies stay inside the kernels' bounds.
template <int Dimension>
void SampleNoiseOctaves(const NoisePoint& p, float f, int octaves, float octaveScale, float octaveMultiplier, NoiseDerivativePair& out);

// The frequency the kernels use: NaN and values below the lower bound become the bound, values above
// the upper one (also +inf) the upper bound.
float SafeNoiseFrequency(float frequency);

// The kernel job over one NoiseJobData for a dimension (1 to 3) and axis mode.
JobFunc NoiseKernelFor(int dimension, bool separateAxes);
