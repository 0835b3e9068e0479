#pragma once

// What the modules driven by per-axis curves share in their per-step passes: particles taken in
// chunks of whole groups, their normalised ages, the three weights of a particle's stream, the curves
// evaluated per axis, and the rotation sign a particle shares with its start rotation.

#include <algorithm>
#include <cstdint>

#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"
#include "Runtime/Particles/ParticleStorage.h"

// Particles per chunk; a multiple of the group size, small enough for the stack.
constexpr int kAxisChunkSize = 256;
// The stream constant of the rotation-direction value (the start rotation's sign draws it too).
constexpr uint32_t kRotationDirectionStream = 0xFF2BB1A4u;

// One chunk of particles [begin, begin + count): the inputs and values of up to three curves. Lanes
// past `count` up to `padded` repeat the last particle, so batch evaluation reads whole groups.
struct AxisChunk
{
    int begin = 0;
    int count = 0;
    int padded = 0;
    float t[kAxisChunkSize];
    float r[3][kAxisChunkSize];
    float value[3][kAxisChunkSize];

    void Reset(int chunkBegin, int chunkCount);
    // t = age percent / 100.
    void FillNormalizedAges(const ParticleStorage& particles);
    // The first `axes` draws of each particle's stream seeded with its seed + `salt`, axis by axis.
    void FillStreamWeights(const ParticleStorage& particles, uint32_t salt, int axes);
    // value[axis] = curves[axis](t, r[axis]) for every axis with a curve (null curves are skipped).
    void EvaluateCurves(const MinMaxCurve* const curves[3]);
};

// True when any of the curves (null ones skipped) reads a random value.
bool AnyUsesRandomValue(const MinMaxCurve* const curves[3]);

// +1 when the particle's rotation-direction draw lies above the threshold, else -1.
float RotationDirectionSign(uint32_t seed, float threshold);

// The rotation modules' pass over particles [first, end): angularVelocity += g·curve(t, r) per driven
// axis, g the particle's rotation sign, r the first draw of its stream seeded with seed + `salt`, and
// t what `fillTimes(chunk)` writes into each chunk's times. Without separate axes only z turns.
template <class FillTimes>
void AddAngularVelocities(const ParticleAxisCurvesModule& module, ParticleStorage& particles, uint32_t salt, const float threshold[4],
                          int first, int end, FillTimes&& fillTimes)
{
    const bool separate = module.separateAxes && particles.rotation3D;
    const MinMaxCurve* curves[3] = {separate ? &module.x : nullptr, separate ? &module.y : nullptr, &module.z};
    dynamic_array<float>* const velocities[3] = {&particles.angularVelocityX, &particles.angularVelocityY, &particles.angularVelocityZ};
    const bool drawStream = AnyUsesRandomValue(curves);
    AxisChunk chunk;
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        fillTimes(chunk);
        if (drawStream)
        {
            // One weight serves every axis.
            chunk.FillStreamWeights(particles, salt, 1);
            std::copy(chunk.r[0], chunk.r[0] + chunk.padded, chunk.r[1]);
            std::copy(chunk.r[0], chunk.r[0] + chunk.padded, chunk.r[2]);
        }
        chunk.EvaluateCurves(curves);
        for (int k = 0; k < chunk.count; ++k)
        {
            const size_t i = static_cast<size_t>(begin + k);
            const float sign = RotationDirectionSign(particles.randomSeed[i], threshold[(begin + k - first) % kParticleGroupSize]);
            for (int axis = separate ? 0 : 2; axis < 3; ++axis)
                (*velocities[axis])[i] += sign * chunk.value[axis][k];
        }
    }
}
