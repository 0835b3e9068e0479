#pragma once

#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;
class ParticleSystem;
struct ParticleSystemMainSettings;
struct ParticleSystemRuntimeState;
class Mesh;
class MeshRenderer;
class Light;
class Transform;
namespace Tavix
{
class Component;
}
class SkinnedMeshRenderer;

// Bursts an emission module holds at most.
constexpr int kMaxParticleBursts = 4;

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
    static constexpr int kVersion = 3;
    static constexpr int kLastShapeType = kParticleShapeBoxEdges;
    static constexpr int kLastPlacementMode = 2;
    static constexpr float kMaxAngle = 90.0f;
    static constexpr float kMinRadius = 0.01f;
    static constexpr float kFullArc = 360.0f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ShapeModule)
    ShapeModule();
    // The three mesh references stay.
    void ResetToDefaults();
    // The limits of every setting; the material index waits for the mesh's own draft.
    void ValidateProperties();
    // Lane i from randomSeed + 367·i.
    void SeedRandom(const ParticleSystemMainSettings& settings);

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
    // Degrees of the disc shapes.
    float arc = kFullArc;
    int placementMode = 0;
    PPtr<Mesh> mesh;
    PPtr<MeshRenderer> meshRenderer;
    PPtr<SkinnedMeshRenderer> skinnedMeshRenderer;
    int meshMaterialIndex = 0;
    float meshNormalOffset = 0.0f;
    float meshScale = 1.0f;
    bool useMeshMaterialIndex = false;
    bool useMeshColors = true;
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    // Not stored: the mesh source's local bounds (zero without a source) and the placement draws.
    Vector3f meshBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f meshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    RandomState4 random;
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 3;
    static constexpr int kDefaultBurstParticles = 30;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(EmissionModule)
    EmissionModule();
    void ResetToDefaults();
    // Rates at least 0; each used burst's time at least 0, its counts at least 0 and max at least min.
    void ValidateProperties();
    // The bursts in use: the stored count kept within the four slots, so nothing reads past them
    // (the stored value itself is written back unchanged).
    int UsedBurstCount() const;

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

// Speeds mapped to curve time 0 and 1 are kept at least this far apart.
constexpr float kMinSpeedRangeWidth = 0.001f;

// The x curve ("curve") sizes particles without separate axes.
class SizeModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeModule)
    SizeModule() { ResetToDefaults(); }
    // Fresh curves in curve mode, flat 1 (their caches left to the first transfer).
    void ResetToDefaults();
};
class SizeBySpeedModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
    SizeBySpeedModule() { ResetToDefaults(); }
    void ResetToDefaults();
    // range.x at most range.y - 0.001.
    void ValidateProperties();

    Vector2f range = Vector2f(0.0f, 1.0f);
};
// The z curve ("curve") turns particles without separate axes.
class RotationModule : public ParticleAxisCurvesModule
{
public:
    static constexpr float kDefaultSpeed = 0.7853982f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(RotationModule)
    RotationModule() { ResetToDefaults(); }
    void ResetToDefaults();
};
class RotationBySpeedModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)
    RotationBySpeedModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();

    Vector2f range = Vector2f(0.0f, 1.0f);
};
class VelocityModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(VelocityModule)
    VelocityModule() { ResetToDefaults(); }
    void ResetToDefaults();

    bool inWorldSpace = false;
    // How far a particle moves over `lifetime`, per axis lowest and highest; constant curves only
    // (any other keeps its system from the settings-based bounds).
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;
};
class ForceModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ForceModule)
    ForceModule();
    // Keeps `enabled`.
    void ResetToDefaults();
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;

    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Seeded from the system's seed with its other generators; advances frame to frame.
    RandomState4 random;
};
class TrailModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(TrailModule)
    TrailModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();

    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float minVertexDistance = 0.2f;
    int textureMode = 0;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Not stored: the running sum of the step times, and the vertices the strip geometry needs.
    float trailTime = 0.0f;
    uint64_t geometryVertexCount = 0;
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
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ParticleSystem> emitter;
    int type = kSubEmitterBirth;
    int properties = 0;
};
class ColorModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorModule)
    ColorModule() { ResetToDefaults(); }
    // The gradient's mode only.
    void ResetToDefaults();

    MinMaxGradient gradient;
};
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
class InheritVelocityModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(InheritVelocityModule)
    static constexpr int kModeInitial = 0;
    static constexpr int kModeCurrent = 1;

    InheritVelocityModule() { ResetToDefaults(); }
    // The curve's mode and keys stay.
    void ResetToDefaults();
    // The curve's scalar within +-100000.
    void ValidateProperties();
    // On, with a constant curve of `value` (its mode kept as stored, as older data had none).
    void EnableConstant(float value);

    int m_Mode = kModeInitial;
    MinMaxCurve m_Curve;
};
class ExternalForcesModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
    void ResetToDefaults();

    float multiplier = 1.0f;
};
class ClampVelocityModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)
    // The four curves keep their values.
    void ResetToDefaults();
    // dampen within [0, 1], the curve scalars at least 0.
    void ValidateProperties();

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    // The share of the excess removed per 1/30 s.
    float dampen = 1.0f;
};
class NoiseModule : public ParticleSystemModule
{
public:
    static constexpr float kMaxMagnitude = 100000.0f;
    static constexpr float kMinFrequency = 0.0001f;
    static constexpr int kMaxOctaves = 4;
    static constexpr float kMaxOctaveScale = 4.0f;
    static constexpr int kQuality3D = 2;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(NoiseModule)
    NoiseModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();
    void ResetScroll() { scrollOffset = 0.0f; }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int quality = kQuality3D;
    MinMaxCurve scrollSpeed;
    // Not stored: the scroll distance so far.
    float scrollOffset = 0.0f;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;
};
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
    ColorBySpeedModule() { ResetToDefaults(); }
    // The range and the gradient's mode.
    void ResetToDefaults();
    void ValidateProperties();

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
// Collision with the world (type 1) costs one query per particle and frame; the manager shares a
// per-frame budget of them among the systems that collide at medium or low quality.
class CollisionModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(CollisionModule)
    static constexpr int kVersion = 3;
    static constexpr int kTypePlanes = 0;
    static constexpr int kTypeWorld = 1;
    static constexpr int kMode3D = 0;
    static constexpr int kQualityHigh = 0;
    static constexpr int kQualityLow = 2;
    static constexpr int kPlaneCount = 6;
    static constexpr float kMinRadiusScale = 0.01f;

    CollisionModule();
    // The planes stay.
    void ResetToDefaults();
    void ValidateProperties();

    int type = kTypePlanes;
    int collisionMode = kMode3D;
    PPtr<Transform> planes[kPlaneCount];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int maxCollisionShapes = 256;
    int quality = kQualityHigh;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = true;
    // Seeded from the system's seed with its other generators; the per-collision random values.
    RandomState4 random;
};
class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kShapeCount = 6;
    static constexpr int kActionIgnore = 0;
    static constexpr int kActionKill = 1;
    static constexpr int kActionCallback = 2;
    static constexpr float kMinRadiusScale = 0.01f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(TriggerModule)
    TriggerModule() { ResetToDefaults(); }
    // The shapes stay.
    void ResetToDefaults();
    void ValidateProperties();

    int inside = kActionKill;
    int outside = kActionIgnore;
    int enter = kActionIgnore;
    int exit = kActionIgnore;
    float radiusScale = 1.0f;
    PPtr<Tavix::Component> collisionShapes[kShapeCount];
};
class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 2;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SubModule)
    SubModule();
    // Off, and one entry: a first entry kept, else the null entry.
    void ResetToDefaults();
    // The systems of the entries whose game objects are active in the hierarchy, grouped birth,
    // collision, death, each (type, system) pair once; `systems` holds at least subEmitters.size()
    // entries, `properties` may be null. 0 and zero counts when the module is off.
    int CollectSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const;

    dynamic_array<SubEmitterEntry> subEmitters;
};
class LightsModule : public ParticleSystemModule
{
public:
    static constexpr int kDefaultMaxLights = 20;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(LightsModule)
    LightsModule();
    // The light reference stays.
    void ResetToDefaults();
    void ValidateProperties();

    float ratio = 0.0f;
    bool randomDistribution = true;
    PPtr<Light> light;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int maxLights = kDefaultMaxLights;
    // Not stored: the random distribution's generator, the share carried between new particles and
    // the template light seen last.
    RandomState random = {0, 1, 1812433254u, 1900727103u};
    float ratioAccumulator = 0.0f;
    int32_t lastLightInstanceID = 0;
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
