/*
 * Records each trailed particle's past positions in rings held by the storage and works out how
 * many vertices the ribbons through them need. RecordHistory stamps points with trailTime and
 * expires them against that same clock, so the two have to stay on one time base. Its settings
 * come from the module's fields, which ValidateProperties brings into range and Transfer stores.
 * CountGeometryVertices reads the point counts that recording left in the rings, so its result
 * holds until the next recording step.
 */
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
    // The comparison is negated so that NaN fails it too: both -0.5 and NaN become 0. The other
    // two tests of this form work the same way.
    if (!(lifetime.scalar >= 0.0f))
        lifetime.scalar = 0.0f;
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    if (!(minVertexDistance >= 0.0f))
        minVertexDistance = 0.0f;
    if (!(widthOverTrail.scalar >= 0.0f))
        widthOverTrail.scalar = 0.0f;
    // The scalar may just have been written directly, so the cache is refreshed after that and not
    // before.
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
    // The ranges follow the order of kNames: 0 to 6 are plain fields, 7 to 14 the eight channels
    // of colorOverLifetime, 15 the width and 16 to 23 the channels of colorOverTrail. Index 18,
    // for example, becomes channel 2, the minColor.b of colorOverTrail. A name inserted in the
    // table shifts these bounds.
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
// Differs from the lifetime constant so that the two draws from one seed are separate. Another
// value would change which particles carry trails.
constexpr uint32_t kRatioRandomConstant = 2327835488u;
// Particles whose vertex lifetime fractions are evaluated in one batch (a multiple of four).
constexpr int kLifetimeChunk = 64;

// The lifetime curve at the ages of particles [start, start + n): the fraction of each start lifetime
// its points live.
void EvaluateLifetimeFractions(const MinMaxCurve& lifetime, const ParticleStorage& particles, int start, int n, float fractions[kLifetimeChunk])
{
    // The batch runs in whole groups: lanes past `n` are evaluated at 0 and dropped.
    const int lanes = RoundUpToParticleGroup(n);
    // Rounding up cannot overrun these arrays, because the chunk size is itself a multiple of the
    // group size. With n = 5, eight lanes run and the last three hold 0.
    float t[kLifetimeChunk];
    float r[kLifetimeChunk];
    for (int k = 0; k < lanes; ++k)
        t[k] = k < n ? particles.agePercent[start + k] * 0.01f : 0.0f;
    // Curves that use no random value skip the draws, but the lanes are still filled because the
    // batch call receives the array either way.
    if (lifetime.UsesRandomValue())
        for (int k = 0; k < lanes; ++k)
            r[k] = k < n ? ParticleRandomValue(particles.randomSeed[start + k], kLifetimeRandomConstant) : 0.0f;
    else
        std::fill(r, r + lanes, 0.0f);
    lifetime.EvaluateBatch(t, r, fractions, lanes);
}

// The largest axis with separate sizes, so (1, 3, 2) gives 3; otherwise x stands for the whole
// size.
float SizeScale(const ParticleStorage& particles, int i)
{
    return particles.size3D ? std::max({particles.sizeX[i], particles.sizeY[i], particles.sizeZ[i]}) : particles.sizeX[i];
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
    // Runs before the ring check, so the clock moves on even while there are no rings. Batches of
    // new particles start above 0 and must not advance it a second time.
    if (first == 0)
        trailTime += steps[0];
    ParticleTrailData& trails = particles.trailData;
    if (trails.RingSize() == 0)
        return;
    const bool toWorld = worldSpace && settings.moveWithTransform != kParticleSpaceWorld;
    // Squared once here so that the test per particle needs no square root: 0.2 becomes 0.04.
    const float minDistanceSquared = minVertexDistance * minVertexDistance;
    const float keepShare = ratio;
    // A ratio of 0 stops new points but not the loop, so points recorded earlier still expire.
    const bool recording = keepShare > 0.0f;
    // Draws lie in [0, 1): a ratio of 1 keeps every particle without drawing.
    const bool everyParticle = keepShare >= 1.0f;
    // A constant lifetime needs no curve per particle.
    const bool constantLifetime = lifetime.EvaluationMode() == kMinMaxCurveConstant;
    const float constantFraction = lifetime.scalar;
    const bool bySize = sizeAffectsLifetime;
    const float now = trailTime;
    // The rings may cover fewer particles than the storage holds, and the smaller count keeps both
    // kinds of index in range.
    const int count = std::min(particles.Count(), trails.ParticleCapacity());
    const float* ages = particles.agePercent.data();
    const float* inverseLifetimes = particles.inverseLifetime.data();
    const uint32_t* seeds = particles.randomSeed.data();
    const float* xs = particles.positionX.data();
    const float* ys = particles.positionY.data();
    const float* zs = particles.positionZ.data();
    // This is a local view of the rings, which has to be fetched again whenever they grow.
    ParticleTrailData::Rings rings = trails.GetRings();
    float fractions[kLifetimeChunk];
    float worldX[kLifetimeChunk], worldY[kLifetimeChunk], worldZ[kLifetimeChunk];
    for (int start = std::max(first, 0); start < count; start += kLifetimeChunk)
    {
        // With 150 particles from 0, the chunks are 64, 64 and 22. Chunk arrays are indexed by k,
        // storage and rings by i.
        const int n = std::min(kLifetimeChunk, count - start);
        if (!constantLifetime)
            EvaluateLifetimeFractions(lifetime, particles, start, n, fractions);
        // The chunk's positions where the points go: the storage's, or their world copies.
        const float* cx = xs + start;
        const float* cy = ys + start;
        const float* cz = zs + start;
        if (toWorld)
        {
            for (int k = 0; k < n; ++k)
            {
                const Vector3f w = state.emitterMatrix.MultiplyPoint3(Vector3f(cx[k], cy[k], cz[k]));
                worldX[k] = w.x;
                worldY[k] = w.y;
                worldZ[k] = w.z;
            }
            cx = worldX;
            cy = worldY;
            cz = worldZ;
        }
        for (int k = 0; k < n; ++k)
        {
            const size_t i = static_cast<size_t>(start + k);
            uint64_t points = rings.count[i];
            if (points != 0)
            {
                float fraction = constantLifetime ? constantFraction : fractions[k];
                if (bySize)
                    fraction *= SizeScale(particles, static_cast<int>(i));
                // The fraction becomes a time by division: 0.5 at an inverse lifetime of 0.25 is
                // 2. Expiry comes before the age test below, so the points of a particle at its
                // maximum age still run out. The count returned replaces the old one for the tests
                // that follow.
                points = rings.Expire(i, fraction / inverseLifetimes[i], now);
            }
            // The draw uses the particle's seed and a fixed constant, not the time, so the choice
            // does not flicker from step to step. With a ratio of 0.25, a draw of 0.2 keeps the
            // trail and 0.3 skips it.
            if (!recording || ages[i] >= kParticleMaxAgePercent || (!everyParticle && ParticleRandomValue(seeds[i], kRatioRandomConstant) > keepShare))
                continue;
            const Vector3f p(cx[k], cy[k], cz[k]);
            // The count is tested first because an empty ring has no newest point to measure from,
            // so a particle without points records at once. The distance has to be strictly
            // greater: at a minimum of 0 a particle at rest adds nothing, and a NaN distance is
            // rejected as well.
            if (points != 0 && !(SqrMagnitude(p - rings.RingOf(i)[rings.head[i]].position) > minDistanceSquared))
                continue;
            // Growing has to come before the append, which needs a free slot. The view is then
            // reloaded so that this append and the later particles use the new storage and size.
            if (points == rings.size)
            {
                trails.GrowRings();
                rings = trails.GetRings();
            }
            rings.Append(i, ParticleTrailData::Point{p, now});
        }
    }
}

uint64_t TrailModule::CountGeometryVertices(const ParticleStorage& particles)
{
    const ParticleTrailData& trails = particles.trailData;
    if (trails.RingSize() == 0)
        return 0;
    const int count = std::min(particles.Count(), trails.ParticleCapacity());
    uint64_t total = 0;
    // Particles with 0, 1 and 4 points need 0 + 6 + 12 = 18 vertices. The sum is 64 bits wide,
    // like the counts it adds.
    for (int i = 0; i < count; ++i)
        total += RibbonVertexCount(trails.PointCount(i));
    return total;
}
