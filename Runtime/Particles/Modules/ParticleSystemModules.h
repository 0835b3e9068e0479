#pragma once

#include <utility>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"

// The records of a particle system's modules. Each starts with its `enabled` flag; the fields here are
// the ones the update frame, the culling test and the bounds estimate read. The modules' own fields,
// defaults, stored forms and steps join them module by module.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault = false) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;

    bool enabled;
};

// Bursts an emission module holds at most.
constexpr int kMaxParticleBursts = 4;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule() : ParticleSystemModule(true) {}

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve gravityModifier;
    bool size3D = false;
    bool rotation3D = false;
    int maxNumParticles = 1000;

    // The gravity particles fall with: zero without a modifier, else the physics gravity.
    Vector3f GetGravity() const;
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() : ParticleSystemModule(true) {}

    int type = 0;
};

class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule() : ParticleSystemModule(true) {}

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int burstCount = 0;
    float burstTime[kMaxParticleBursts] = {};
    int burstMaxCount[kMaxParticleBursts] = {};
};

// A module driven by up to three curves (x, y, z) or, without separate axes, by x alone.
class ParticleAxisCurvesModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};

class SizeModule : public ParticleAxisCurvesModule
{
};
class SizeBySpeedModule : public ParticleAxisCurvesModule
{
};
// The z curve turns particles without separate axes.
class RotationModule : public ParticleAxisCurvesModule
{
};
class RotationBySpeedModule : public ParticleAxisCurvesModule
{
};
class VelocityModule : public ParticleAxisCurvesModule
{
public:
    // How far a particle moves over `lifetime`, per axis lowest and highest; constant curves only
    // (any other keeps its system from the settings-based bounds).
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;
};
class ForceModule : public ParticleAxisCurvesModule
{
public:
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;

    bool randomizePerFrame = false;
};
class TrailModule : public ParticleSystemModule
{
public:
    bool dieWithParticles = true;
};
class ColorModule : public ParticleSystemModule
{
};
class UVModule : public ParticleSystemModule
{
};
class InheritVelocityModule : public ParticleSystemModule
{
};
class ExternalForcesModule : public ParticleSystemModule
{
};
class ClampVelocityModule : public ParticleSystemModule
{
};
class NoiseModule : public ParticleSystemModule
{
};
class ColorBySpeedModule : public ParticleSystemModule
{
};
class CollisionModule : public ParticleSystemModule
{
};
class TriggerModule : public ParticleSystemModule
{
};
class SubModule : public ParticleSystemModule
{
};
class LightsModule : public ParticleSystemModule
{
};

// The modules a geometry job reads while it draws. When the component goes while a job still holds
// its storage, these move to the storage and go with its last reference.
struct ParticleRenderModules
{
    InitialModule* initial = nullptr;
    SizeModule* size = nullptr;
    RotationModule* rotation = nullptr;
    ColorModule* color = nullptr;
    UVModule* uv = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
    TrailModule* trail = nullptr;
};

// The lowest and highest value a parameter takes, whatever its mode.
std::pair<float, float> GetParameterRange(const MinMaxCurve& curve);

// Frees every module of the set and nulls it.
void DestroyParticleRenderModules(ParticleRenderModules& modules);
