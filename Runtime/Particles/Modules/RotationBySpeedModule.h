/*
 * Declares a module whose curves are read by speed instead of age, and the table that exposes its
 * curve scalars and range as float properties. The curves and the per-axis flag come from the base
 * class.
 */
#pragma once

// The RotationBySpeed module: angular velocity by speed.

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class RotationBySpeedModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)
    RotationBySpeedModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();

    // Speed x reads the start of the curve and speed y its end.
    Vector2f range = Vector2f(0.0f, 1.0f);
    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                const float directionThreshold[4], int first, int end) const;

};

class RotationBySpeedModulePropertyBindings final : public ModulePropertyTable<RotationBySpeedModulePropertyBindings>
{
public:
    // Must equal the number of entries in kNames and in Field's list.
    static constexpr int kPropertyCount = 5;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
