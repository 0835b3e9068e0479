#pragma once

// The texture-sheet module: which tile of a sheet a particle shows.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

class UVModule : public ParticleSystemModule
{
public:
    static constexpr float kMaxFrame = 0.9999f;
    static constexpr int kAnimationWholeSheet = 0;
    static constexpr int kAnimationSingleRow = 1;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(UVModule)
    UVModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();

    // Each particle's sheet coordinate in [0, 1) (the count rounded up to four): its frame along the
    // whole sheet, or along its row for `SingleRow`. Tiles below 1 (an animated value before the next
    // value check) count as 1.
    void ComputeFrames(const ParticleStorage& particles, float* frames) const;

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int tilesX = 1;
    int tilesY = 1;
    int animationType = kAnimationWholeSheet;
    int rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
    int uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
};

class UVModulePropertyBindings final : public ModulePropertyTable<UVModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 2;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
