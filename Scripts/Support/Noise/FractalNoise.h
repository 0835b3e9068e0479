#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace Support
{
class PerlinLattice;

// Octave sums of a lattice's two-dimensional noise: fractional Brownian motion, the hybrid
// multifractal and the ridged multifractal. Every octave weight is lacunarity to the power -H
// (the same value for each octave, not one falling with the octave index).
class FractalNoise : public System::Object
{
    VORTAN_CLASS(FractalNoise, System::Object)

public:
    // Both argument orders name one construction; a null lattice makes the object create its own.
    // Octaves of -2 or less raise the runtime's overflow failure (a negative weight count).
    FractalNoise(float H, float lacunarity, float octaves, PerlinLattice* lattice = nullptr);
    FractalNoise(PerlinLattice* lattice, float H, float lacunarity, float octaves);

    float SampleFbm(float x, float y);
    // Octaves below 1 raise the runtime's index failure: the remainder octave reads w[1].
    float SampleHybrid(float x, float y, float offset);
    // The callers' name for SampleHybrid: one function.
    float HybridMultifractal(float x, float y, float offset) { return SampleHybrid(x, y, offset); }
    float SampleRidged(float x, float y, float offset, float gain);

    PerlinLattice* lattice;
    System::ArrayOf<float>* octaveWeights;
    int32_t wholeOctaves;
    float octaves;
    float lacunarity;
};
} // namespace Support
