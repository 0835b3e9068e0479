#pragma once

// The SizeBySpeed module: particle size by speed.

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

class SizeBySpeedModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
    SizeBySpeedModule() { ResetToDefaults(); }
    void ResetToDefaults();
    // range.x at most range.y - 0.001.
    void ValidateProperties();

    Vector2f range = Vector2f(0.0f, 1.0f);
    // Scales the size values of every particle (the count rounded up to four) by the factor of its
    // speed within `range`: x alone, or x, y and z with the storage's size3D. The geometry jobs run it
    // on their own copies of the sizes.
    void ApplyToSizes(const ParticleStorage& particles, float* const sizes[3]) const;
    // The same for one particle's velocity (its own plus the modules'), seed and sizes.
    void ApplyToSingleSize(const Vector3f& velocity, const Vector3f& moduleVelocity, uint32_t randomSeed, bool size3D, float size[3]) const;

};

class SizeBySpeedModulePropertyBindings final : public ModulePropertyTable<SizeBySpeedModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 5;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
