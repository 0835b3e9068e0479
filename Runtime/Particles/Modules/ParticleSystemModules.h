#pragma once

#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"

class ParticleStorage;
class ParticleSystem;
struct ParticleSystemMainSettings;
struct ParticleSystemRuntimeState;
class MeshRenderer;
class SkinnedMeshRenderer;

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
    InitialModule();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve gravityModifier;
    MinMaxCurve startRotation;
    MinMaxGradient startColor;
    float randomizeRotationDirection = 0.0f;
    bool size3D = false;
    bool rotation3D = false;
    int maxNumParticles = 1000;

    // What a sub-emission hands down from its parent particle; neutral between sub-emissions.
    ColorRGBA32 startColorMultiplier{255, 255, 255, 255};
    Vector3f startSizeMultiplier = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f startRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f startAxisOfRotation = Vector3f(0.0f, 0.0f, 0.0f);
    // Draws the seeds and weights of new particles, four lanes at a time.
    RandomState4 random;

    // The gravity particles fall with: zero without a modifier, else the physics gravity.
    Vector3f GetGravity() const;
    // The per-step velocity pass of particles first .. end - 1 before every other module: gravity
    // scaled by the modifier into the velocities (turned into the emitter's space unless the system
    // simulates in world space), the module velocities and, with `rotating`, the angular velocities
    // cleared for the modules that rebuild them. `steps` holds one step per lane of a group of four.
    void UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& storage,
                          int first, int end, const float steps[4], bool rotating) const;
    // Reseeds the generator, so a restart with the same seed repeats its particles.
    void ResetRandom(uint32_t randomSeed) { RandomState4::Seed(random, randomSeed); }
    void OnSystemLoaded(uint32_t randomSeed) { ResetRandom(randomSeed); }
    void SetStartValueOverrides(ColorRGBA32 color, const Vector3f& size, const Vector3f& rotation, const Vector3f& axis);
    void ResetStartValueOverrides();
    // Start values of particles `first` up to the storage's count: seed, place and unit direction from
    // `birthMatrix`, age 0, lifetime, size, rotation and colour at `normalizedTime`.
    void InitializeParticles(ParticleStorage& storage, const Matrix4x4f& birthMatrix, int first, float normalizedTime);
};

enum ParticleShapeType : int
{
    kParticleShapeSphereVolume = 0,
    kParticleShapeSphereSurface = 1,
    kParticleShapeHemisphereVolume = 2,
    kParticleShapeHemisphereSurface = 3,
    kParticleShapeConeBase = 4,
    kParticleShapeBoxVolume = 5,
    kParticleShapeMeshAsset = 6,
    kParticleShapeConeBaseRim = 7,
    kParticleShapeConeVolume = 8,
    kParticleShapeConeSurface = 9,
    kParticleShapeDisc = 10,
    kParticleShapeDiscRim = 11,
    kParticleShapeLine = 12,
    kParticleShapeMeshRenderer = 13,
    kParticleShapeSkinnedMeshRenderer = 14,
    kParticleShapeBoxSurface = 15,
    kParticleShapeBoxEdges = 16,
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() : ParticleSystemModule(true) {}

    // Overwrites the settings-based box [min, max] with the box the shape (scaled by `shapeScale`)
    // and particles travelling d0 and d1 from it along their start directions can reach.
    void ExpandBounds(Vector3f& min, Vector3f& max, const Vector3f& shapeScale, float d0, float d1) const;

    int type = kParticleShapeConeBase;
    float radius = 1.0f;
    // The cone's half angle, degrees.
    float angle = 25.0f;
    float length = 5.0f;
    // Full box sizes.
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    float randomDirectionAmount = 0.0f;
    PPtr<MeshRenderer> meshRenderer;
    PPtr<SkinnedMeshRenderer> skinnedMeshRenderer;
    // The mesh source's local bounds; zero without a source.
    Vector3f meshBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f meshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
};

class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule() : ParticleSystemModule(true) {}

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int burstCount = 0;
    float burstTime[kMaxParticleBursts] = {};
    int burstMinCount[kMaxParticleBursts] = {};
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

// What a sub-emitter is started by.
enum SubEmitterType : int
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// Bits of a sub-emitter's properties word: what its particles take over from their parent.
constexpr int kSubEmitterInheritColor = 1;
constexpr int kSubEmitterInheritSize = 2;
constexpr int kSubEmitterInheritRotation = 4;

struct SubEmitterEntry
{
    PPtr<ParticleSystem> emitter;
    int type = kSubEmitterBirth;
    int properties = 0;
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
// Collision with the world (type 1) costs one query per particle and frame; the manager shares a
// per-frame budget of them among the systems that collide at medium or low quality.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kTypeWorld = 1;
    static constexpr int kQualityHigh = 0;
    static constexpr int kQualityLow = 2;

    int type = 0;
    int quality = kQualityHigh;
    bool collisionMessages = false;
};
class TriggerModule : public ParticleSystemModule
{
};
class SubModule : public ParticleSystemModule
{
public:
    // The systems of the entries whose game objects are active in the hierarchy, grouped birth,
    // collision, death, each (type, system) pair once; `systems` holds at least subEmitters.size()
    // entries, `properties` may be null. 0 and zero counts when the module is off.
    int CollectSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const;

    dynamic_array<SubEmitterEntry> subEmitters;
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
