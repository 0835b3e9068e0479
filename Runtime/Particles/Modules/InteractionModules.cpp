// The records of the noise, collision, lights and trail modules: defaults, stored forms (the
// collision module's older float fields), value checks.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

namespace
{
// A remap curve: a straight line from -1 at 0 to 1 at 1 (slopes 2), in curve mode.
void ResetRemapCurve(MinMaxCurve& curve)
{
    // Old keys are dropped before the two new ones go in, so a second reset still ends with two
    // keys. MakeLinear comes last because a slope needs both neighbours: (1 - (-1)) / (1 - 0) = 2.
    curve.minMaxState = kMinMaxCurveCurve;
    AnimationCurve& keys = curve.maxCurve;
    keys.RemoveKeys(0, keys.GetKeyCount());
    keys.AddKey(Keyframe(0.0f, -1.0f));
    keys.AddKey(Keyframe(1.0f, 1.0f));
    keys.MakeLinear();
}

// std::clamp hands a NaN straight back, since both of its comparisons are false, so NaN is caught
// first and becomes the low limit. With limits 0 and 1, 1.5 gives 1 and NaN gives 0.
float ClampOrLow(float value, float low, float high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// Entry i is the stored name of planes[i]. Raising kPlaneCount without adding names here would
// leave null pointers at the end of the array.
constexpr const char* kPlaneNames[CollisionModule::kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
// Version 1 stored the three response values as floats; version 2 and lower had no world radius rule.
constexpr int kLastCollisionVersionWithFloats = 1;
constexpr int kLastCollisionVersionWithWorldRadius = 2;
// Bounce may exceed 1, up to this limit, while dampen and energy loss stop at 1.
constexpr float kMaxBounce = 2.0f;
} // namespace

// The remap curves get their ramp although remapping starts switched off, so enabling it later
// begins from a known shape.
void NoiseModule::ResetToDefaults()
{
    enabled = false;
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = kQuality3D;
    scrollOffset = 0.0f;
    remapEnabled = false;
    // The cache is rebuilt after the scalar is written; the other order would leave it built from
    // the old value.
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ})
    {
        curve->minMaxState = kMinMaxCurveConstant;
        curve->scalar = 1.0f;
        curve->UpdatePolynomialCache();
    }
    scrollSpeed.scalar = 0.0f;
    scrollSpeed.UpdatePolynomialCache();
    ResetRemapCurve(remap);
    ResetRemapCurve(remapY);
    ResetRemapCurve(remapZ);
}

void NoiseModule::ValidateProperties()
{
    // The limits are symmetric, so negative strengths and scroll speeds are legal values and
    // survive the check.
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -kMaxMagnitude, kMaxMagnitude);
    frequency = ClampOrLow(frequency, kMinFrequency, kMaxMagnitude);
    // At least one octave is kept. The integers need no NaN handling, so plain std::clamp is
    // enough for them.
    octaves = std::clamp(octaves, 1, kMaxOctaves);
    octaveMultiplier = ClampOrLow(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampOrLow(octaveScale, 1.0f, kMaxOctaveScale);
    quality = std::clamp(quality, 0, kQuality3D);
}

// The same body serves every transfer type, so the order of the calls is the stored order. The
// alignment calls follow the bools so that the next wider field starts on an aligned position;
// moving a field means moving its alignment with it.
template <class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    transfer.Transfer(separateAxes, "separateAxes");
    TransferAlign(transfer);
    transfer.Transfer(frequency, "frequency");
    transfer.Transfer(damping, "damping");
    TransferAlign(transfer);
    transfer.Transfer(octaves, "octaves");
    transfer.Transfer(octaveMultiplier, "octaveMultiplier");
    transfer.Transfer(octaveScale, "octaveScale");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    // No padding after it: the next module's head aligns.
    transfer.Transfer(remapEnabled, "remapEnabled");
}

// The generator gets a fixed seed here because ResetToDefaults does not touch it; without this
// line its state would depend on nothing the constructor sets.
CollisionModule::CollisionModule()
{
    RandomState4::Seed(random, 0);
    ResetToDefaults();
}

// Leaves the plane references and the generator as they are; only the settings go back to their
// defaults.
void CollisionModule::ResetToDefaults()
{
    enabled = false;
    type = kTypePlanes;
    collisionMode = kMode3D;
    SetCurveScalar(m_Dampen, 0.0f);
    SetCurveScalar(m_Bounce, 1.0f);
    SetCurveScalar(m_EnergyLossOnCollision, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    // All 32 bits are set, so the mask excludes nothing by default.
    collidesWith = 0xFFFFFFFFu;
    maxCollisionShapes = 256;
    quality = kQualityHigh;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWithDynamic = true;
    interiorCollisions = true;
}

void CollisionModule::ValidateProperties()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, kMaxBounce);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // The negated comparison also catches NaN, for which >= is false. The maximum is repaired
    // before the minimum is capped by it: a maximum of -5 with a minimum of 3 ends as 0 and 0.
    if (!(maxKillSpeed >= 0.0f))
        maxKillSpeed = 0.0f;
    minKillSpeed = std::min(minKillSpeed, maxKillSpeed);
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
}

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The version goes first because the branches below ask the reader which version the data was
    // stored with.
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    for (int i = 0; i < kPlaneCount; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    // Both flags stay false for every transfer but the converting reader, so the others take the
    // curve form. The constexpr test also spares those types from having a StoredVersionAtMost.
    // Version 1 data sets both flags, version 2 only the radius rule, version 3 neither.
    bool floats = false;
    bool worldRadiusRule = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        floats = transfer.StoredVersionAtMost(kLastCollisionVersionWithFloats);
        worldRadiusRule = transfer.StoredVersionAtMost(kLastCollisionVersionWithWorldRadius);
    }
    if (floats)
    {
        // The floats are read into locals and then moved into the curves' scalars. A local the
        // reader leaves unwritten keeps its start value: 0 for dampen, the scalar held so far for
        // the other two.
        float dampen = 0.0f;
        float bounce = m_Bounce.scalar;
        float energyLoss = m_EnergyLossOnCollision.scalar;
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLoss, "energyLossOnCollision");
        SetCurveScalar(m_Dampen, dampen);
        SetCurveScalar(m_Bounce, bounce);
        SetCurveScalar(m_EnergyLossOnCollision, energyLoss);
    }
    else
    {
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    }
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    // The mask is stored as a nested record with a single member, not as a bare integer.
    TransferNestedRecord(transfer, "collidesWith", "BitField", &collidesWith, 0, [&](auto& t) { t.Transfer(collidesWith, "m_Bits"); });
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    TransferAlign(transfer);
    // Must follow the reads of type, collisionMode and radiusScale: it tests the first two and
    // replaces the third. A version 2 world collision in 3D with a stored scale of 1 ends at
    // kMinRadiusScale, while plane or 2D collisions keep their 1.
    if (worldRadiusRule && type == kTypeWorld && collisionMode == kMode3D)
        radiusScale = kMinRadiusScale;
}

LightsModule::LightsModule()
{
    ResetToDefaults();
}

void LightsModule::ResetToDefaults()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = sizeAffectsRange = alphaAffectsIntensity = true;
    SetCurveScalar(rangeCurve, 1.0f);
    SetCurveScalar(intensityCurve, 1.0f);
    maxLights = kDefaultMaxLights;
    // Running state rather than settings: Transfer does not store these two fields, so the reset
    // is what clears them.
    ratioAccumulator = 0.0f;
    lastLightInstanceID = 0;
}

void LightsModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&rangeCurve, &intensityCurve})
    {
        // Negative and NaN scalars both become 0; there is no upper limit.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
    maxLights = std::max(maxLights, 0);
}

// Three flags are stored under shorter names than their members: "color", "range" and "intensity".
// The members can be renamed freely, the strings cannot without losing the link to stored data.
template <class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    TransferAlign(transfer);
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}

void TrailModule::ResetToDefaults()
{
    enabled = false;
    ratio = 1.0f;
    // The mode is set back along with the scalar, since a curve left in another mode would not be
    // a plain constant 1.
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
    // Working values that Transfer does not store, cleared so that nothing carries over from
    // before the reset.
    trailTime = 0.0f;
    geometryVertexCount = 0;
}

void TrailModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    // Turns NaN into 0 before the clamp to 0..1 below, which also rebuilds the cache.
    if (!(lifetime.scalar >= 0.0f))
        lifetime.scalar = 0.0f;
    ClampCurveScalar(lifetime, 0.0f, 1.0f);
    if (!(minVertexDistance >= 0.0f))
        minVertexDistance = 0.0f;
    // The width has a lower limit only, so its scalar is fixed by hand and the cache rebuilt
    // explicitly.
    if (!(widthOverTrail.scalar >= 0.0f))
        widthOverTrail.scalar = 0.0f;
    widthOverTrail.UpdatePolynomialCache();
}

// The five flags are written back to back and aligned once after the last; a new flag belongs
// inside that run.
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

// The Transfer bodies live in this source file, so other translation units can link only against
// the instantiations made here.
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(NoiseModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(CollisionModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(LightsModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TrailModule)
