/*
 * Keeps a particle system's collision settings within their limits, carries them to and from
 * storage, and turns the assigned plane transforms into plane equations. PreparePlanes builds the
 * list in world space and hands it to the runtime state, which owns it from then on.
 * PlanesToSimulationSpace then rewrites that same list in place, so it must run after the build
 * and only once per build, or planes already converted would be converted again. The module itself
 * is not changed by any of this.
 */
#include "Runtime/Particles/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Particles/CollisionPlaneCache.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// Version 1 stored the three response values as floats; version 2 and lower had no world radius rule.
constexpr int kLastCollisionVersionWithFloats = 1;

// Data up to this version has its radius scale replaced at the end of the read for 3D world
// collision.
constexpr int kLastCollisionVersionWithWorldRadius = 2;

constexpr float kMaxBounce = 2.0f;

constexpr size_t kPlaneListAlignment = 16;

// Converted normals no longer than this are replaced by a fixed unit vector, since dividing by
// such a length would magnify rounding noise.
constexpr float kMinConvertedNormalLength = 1e-5f;

// Scales normal and distance by the normal's inverse length; a zero normal stays as it is.
void NormalizePlane(CollisionPlane& plane)
{
    // Both parts are divided by the same length, so the plane stays where it is: normal (0, 2, 0)
    // with distance -6 becomes (0, 1, 0) with -3, still the plane y = 3.
    const float length = Magnitude(plane.normal);
    // Written as a negated comparison so that a NaN length returns here as well.
    if (!(length > 0.0f))
        return;
    plane.normal = plane.normal / length;
    plane.distance /= length;
}
} // namespace

// Indexed by plane slot, so a change of kPlaneCount needs a matching change of names.
constexpr const char* kPlaneNames[CollisionModule::kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};

CollisionModule::CollisionModule() : m_Cache(std::make_unique<CollisionPlaneCache>())
{
    // Seeded once at construction; ResetToDefaults leaves the generator alone.
    RandomState4::Seed(random, 0);
    ResetToDefaults();
}

// Defined here because unique_ptr needs the complete CollisionPlaneCache type to delete it.
CollisionModule::~CollisionModule() = default;

// The assigned plane transforms are kept.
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
    // The negated test also turns NaN into 0.
    if (!(maxKillSpeed >= 0.0f))
        maxKillSpeed = 0.0f;
    // The upper limit is settled first because the lower one is capped by it: min 5 with max -1
    // ends as 0 and 0.
    minKillSpeed = std::min(minKillSpeed, maxKillSpeed);
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
}

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // Has to precede the version queries below.
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    for (int i = 0; i < kPlaneCount; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    bool floats = false;
    bool worldRadiusRule = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Stored version 1 sets both flags, version 2 only the radius rule, later versions
        // neither. Other back-ends leave both false.
        floats = transfer.StoredVersionAtMost(kLastCollisionVersionWithFloats);
        worldRadiusRule = transfer.StoredVersionAtMost(kLastCollisionVersionWithWorldRadius);
    }
    if (floats)
    {
        // The old floats go through locals because the members are curves now. This branch runs
        // only while reading, so the starting 0 is never written out.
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
    // The mask is stored as a nested record with the single field m_Bits, not as a bare integer.
    TransferNestedRecord(transfer, "collidesWith", "BitField", &collidesWith, 0, [&](auto& t) { t.Transfer(collidesWith, "m_Bits"); });
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    TransferAlign(transfer);
    // Applied last because it depends on the type and mode just read and must override the radius
    // scale just read.
    if (worldRadiusRule && type == kTypeWorld && collisionMode == kMode3D)
        radiusScale = kMinRadiusScale;
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(CollisionModule)

const ModulePropertyName CollisionModulePropertyBindings::kNames[kPropertyCount] = {
    {"CollisionModule.m_Dampen.scalar", kTypeFloat},
    {"CollisionModule.m_Bounce.scalar", kTypeFloat},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", kTypeFloat},
    {"CollisionModule.minKillSpeed", kTypeFloat},
    {"CollisionModule.maxKillSpeed", kTypeFloat},
    {"CollisionModule.collidesWithDynamic", kTypeFloat},
    {"CollisionModule.interiorCollisions", kTypeBool},
    {"CollisionModule.radiusScale", kTypeFloat},
};

ModulePropertyField CollisionModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    CollisionModule& m = system.GetCollisionModule();
    // The order must match kNames entry by entry, as the index selects by position in both.
    return FieldAt(index, {m.m_Dampen, m.m_Bounce, m.m_EnergyLossOnCollision, m.minKillSpeed, m.maxKillSpeed, m.collidesWithDynamic, m.interiorCollisions, m.radiusScale});
}

void CollisionModule::PreparePlanes(ParticleSystemRuntimeState& state) const
{
    // Any earlier list is released first, so repeated calls do not leak and a type other than
    // planes ends without a list.
    state.ReleaseCollisionPlanes();
    if (type != kTypePlanes)
        return;
    Transform* live[kPlaneCount];
    int count = 0;
    // Slots without a live transform are skipped and the rest close up: with only slots 0 and 3
    // set, the list has two entries at 0 and 1. A list index is therefore not a slot number.
    for (const PPtr<Transform>& slot : planes)
        if (Transform* transform = slot)
            live[count++] = transform;
    if (count == 0)
        return;
    // This is raw memory, so each element is assigned as a whole in the loop below.
    state.collisionPlanes = static_cast<CollisionPlane*>(
        TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(CollisionPlane) * static_cast<size_t>(count), kPlaneListAlignment));
    for (int i = 0; i < count; ++i)
    {
        // The plane faces along the transform's local up axis.
        const Vector3f normal = RotateVectorByQuat(live[i]->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        CollisionPlane plane;
        plane.normal = normal;
        // Points on the plane satisfy Dot(normal, p) + distance = 0. An unrotated transform at
        // height 3 gives distance -3, so a point at height 5 yields 2.
        plane.distance = -Dot(normal, live[i]->GetPosition());
        // Keeps the link to the source transform, which the list index alone cannot give.
        plane.instanceID = live[i]->GetInstanceID();
        NormalizePlane(plane);
        state.collisionPlanes[i] = plane;
    }
    state.collisionPlaneCount = count;
}

void CollisionModule::PlanesToSimulationSpace(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const
{
    // Planes are built in world space, so a world-space simulation uses them unchanged.
    if (type != kTypePlanes || settings.moveWithTransform == kParticleSpaceWorld || state.collisionPlaneCount == 0)
        return;
    Matrix4x4f worldToSimulation;
    // If the simulation matrix has no inverse, the planes keep their world coordinates.
    if (!InvertMatrixGaussJordan(state.simulationMatrix, worldToSimulation))
        worldToSimulation = Matrix4x4f::identity;
    for (int i = 0; i < state.collisionPlaneCount; ++i)
    {
        CollisionPlane& plane = state.collisionPlanes[i];
        Vector3f normal = worldToSimulation.MultiplyVector3(plane.normal);
        // With a unit normal, -distance * normal is the point of the plane nearest the origin. It
        // needs the old world normal, so it is taken before plane.normal is overwritten.
        const Vector3f point = worldToSimulation.MultiplyPoint3(-plane.distance * plane.normal);
        const float length = Magnitude(normal);
        // A plane flattened along its up axis still needs a unit normal.
        normal = length > kMinConvertedNormalLength ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
        plane.normal = normal;
        // Recomputed from the carried point and the new normal, since scale and translation in the
        // matrix make the old distance invalid.
        plane.distance = -Dot(point, normal);
        NormalizePlane(plane);
    }
}

void CollisionModule::ReleasePlanes(ParticleSystemRuntimeState& state)
{
    state.ReleaseCollisionPlanes();
}
