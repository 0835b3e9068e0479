#include "Runtime/Particles/Modules/TrailModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void TrailModule::ResetToDefaults()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(lifetime, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = kMinMaxGradientColor;
    widthOverTrail.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(widthOverTrail, 1.0f);
    colorOverTrail.minMaxState = kMinMaxGradientColor;
    trailTime = 0.0f;
    geometryVertexCount = 0;
}

void TrailModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    if (!(lifetime.scalar >= 0.0f))
        lifetime.scalar = 0.0f;
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    if (!(minVertexDistance >= 0.0f))
        minVertexDistance = 0.0f;
    if (!(widthOverTrail.scalar >= 0.0f))
        widthOverTrail.scalar = 0.0f;
    widthOverTrail.UpdatePolynomialCache();
}

template <class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    transfer.Transfer(minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(worldSpace, "worldSpace");
    transfer.Transfer(dieWithParticles, "dieWithParticles");
    transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(inheritParticleColor, "inheritParticleColor");
    TransferAlign(transfer);
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    transfer.Transfer(widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TrailModule)

const ModulePropertyName TrailModulePropertyBindings::kNames[kPropertyCount] = {
    {"TrailModule.ratio", kTypeFloat},
    {"TrailModule.lifetime.scalar", kTypeFloat},
    {"TrailModule.minVertexDistance", kTypeFloat},
    {"TrailModule.dieWithParticles", kTypeBool},
    {"TrailModule.sizeAffectsWidth", kTypeBool},
    {"TrailModule.sizeAffectsLifetime", kTypeBool},
    {"TrailModule.inheritParticleColor", kTypeBool},
    {"TrailModule.colorOverLifetime.minColor.r", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.g", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.b", kTypeFloat},
    {"TrailModule.colorOverLifetime.minColor.a", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.r", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.g", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.b", kTypeFloat},
    {"TrailModule.colorOverLifetime.maxColor.a", kTypeFloat},
    {"TrailModule.widthOverTrail.scalar", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.r", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.g", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.b", kTypeFloat},
    {"TrailModule.colorOverTrail.minColor.a", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.r", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.g", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.b", kTypeFloat},
    {"TrailModule.colorOverTrail.maxColor.a", kTypeFloat},
};

ModulePropertyField TrailModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    TrailModule& m = system.GetTrailModule();
    if (index >= 7 && index < 15)
        return GradientColorField(m.colorOverLifetime, index - 7);
    if (index >= 16 && index < 24)
        return GradientColorField(m.colorOverTrail, index - 16);
    if (index == 15)
        return m.widthOverTrail;
    return FieldAt(index, {m.ratio, m.lifetime, m.minVertexDistance, m.dieWithParticles, m.sizeAffectsWidth, m.sizeAffectsLifetime,
                           m.inheritParticleColor});
}

namespace
{
// Streams of the per-particle draws: the vertex lifetime's curve and the trail-or-not test.
constexpr uint32_t kLifetimeRandomConstant = 884714267u;
constexpr uint32_t kRatioRandomConstant = 2327835488u;

// The particle's vertex lifetime as a fraction of its start lifetime.
float VertexLifetimeFraction(const TrailModule& module, const ParticleStorage& particles, int i)
{
    const float t = particles.agePercent[i] * 0.01f;
    float fraction = module.lifetime.Evaluate(t, ParticleRandomValue(particles.randomSeed[i], kLifetimeRandomConstant));
    if (module.sizeAffectsLifetime)
        fraction *= particles.size3D ? std::max({particles.sizeX[i], particles.sizeY[i], particles.sizeZ[i]}) : particles.sizeX[i];
    return fraction;
}

void ExpirePoints(ParticleTrailData& trails, int i, float lifetimeSeconds, float now)
{
    while (trails.PointCount(i) != 0 && trails.Oldest(i).time + lifetimeSeconds < now)
        trails.DropOldest(i);
}
} // namespace

// 1. Advance the trail clock (whole-system steps only).
// 2. Per particle: expire points older than its vertex lifetime (a fraction of its start lifetime,
//    optionally scaled by its size), then, for a living particle that carries a trail, record its
//    position (in world space when asked and the system is not) once it is farther than the minimum
//    distance from the newest point. A full ring doubles every ring first.
void TrailModule::RecordHistory(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                                int first, const float steps[4])
{
    if (first == 0)
        trailTime += steps[0];
    ParticleTrailData& trails = particles.trailData;
    if (trails.RingSize() == 0)
        return;
    const bool toWorld = worldSpace && settings.moveWithTransform != kParticleSpaceWorld;
    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    const int count = std::min(particles.Count(), trails.ParticleCapacity());
    for (int i = std::max(first, 0); i < count; ++i)
    {
        if (trails.PointCount(i) != 0)
            ExpirePoints(trails, i, VertexLifetimeFraction(*this, particles, i) / particles.inverseLifetime[i], trailTime);
        if (ratio <= 0.0f || ParticleRandomValue(particles.randomSeed[i], kRatioRandomConstant) > ratio ||
            particles.agePercent[i] >= kParticleMaxAgePercent)
            continue;
        Vector3f p(particles.positionX[i], particles.positionY[i], particles.positionZ[i]);
        if (toWorld)
            p = state.emitterMatrix.MultiplyPoint3(p);
        if (trails.PointCount(i) != 0 && !(SqrMagnitude(p - trails.Newest(i).position) > minDistanceSquared))
            continue;
        if (trails.PointCount(i) == static_cast<uint64_t>(trails.RingSize()))
            trails.GrowRings();
        trails.PushPoint(i, ParticleTrailData::Point{p, trailTime});
    }
}

uint64_t TrailModule::CountGeometryVertices(const ParticleStorage& particles)
{
    const ParticleTrailData& trails = particles.trailData;
    if (trails.RingSize() == 0)
        return 0;
    const int count = std::min(particles.Count(), trails.ParticleCapacity());
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += RibbonVertexCount(trails.PointCount(i));
    return total;
}
