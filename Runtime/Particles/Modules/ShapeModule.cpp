// The Shape module: its record with defaults, stored form and value check, and the emitter shape's
// reach for the bounds of a system that is estimated from its settings.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
// Flat shapes get this much thickness.
constexpr float kFlatShapeThickness = 0.1f;

bool IsConeBase(int type)
{
    return type == kParticleShapeConeBase || type == kParticleShapeConeBaseRim;
}

bool IsCone(int type)
{
    return IsConeBase(type) || type == kParticleShapeConeVolume || type == kParticleShapeConeSurface;
}

bool IsBox(int type)
{
    return type == kParticleShapeBoxVolume || type == kParticleShapeBoxSurface || type == kParticleShapeBoxEdges;
}

bool IsHemisphere(int type)
{
    return type == kParticleShapeHemisphereVolume || type == kParticleShapeHemisphereSurface;
}
} // namespace

void ShapeModule::ExpandBounds(Vector3f& min, Vector3f& max, const Vector3f& shapeScale, float d0, float d1) const
{
    const float r = radius;
    const float a = angle * kDegreesToRadians;
    const float sinA = std::sin(a);
    // The shape's own box.
    Vector3f shapeMin(-r, -r, -r), shapeMax(r, r, r);
    if (IsHemisphere(type))
        shapeMin.z = 0.0f;
    else if (IsConeBase(type))
        shapeMin.z = shapeMax.z = 0.0f;
    else if (type == kParticleShapeConeVolume || type == kParticleShapeConeSurface)
    {
        const float wide = r + length * sinA;
        shapeMin = Vector3f(-wide, -wide, 0.0f);
        shapeMax = Vector3f(wide, wide, length * std::cos(a));
    }
    else if (type == kParticleShapeDisc || type == kParticleShapeDiscRim)
    {
        shapeMin.z = -kFlatShapeThickness;
        shapeMax.z = kFlatShapeThickness;
    }
    else if (type == kParticleShapeLine)
    {
        shapeMin = Vector3f(-r, -kFlatShapeThickness, -kFlatShapeThickness);
        shapeMax = Vector3f(r, kFlatShapeThickness, kFlatShapeThickness);
    }
    else if (IsBox(type))
    {
        shapeMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
        shapeMin = -shapeMax;
    }
    else if (type == kParticleShapeMeshAsset || type == kParticleShapeMeshRenderer || type == kParticleShapeSkinnedMeshRenderer)
    {
        shapeMin = meshBoundsCenter - meshBoundsExtent;
        shapeMax = meshBoundsCenter + meshBoundsExtent;
    }
    shapeMin = Scale(shapeMin, shapeScale);
    shapeMax = Scale(shapeMax, shapeScale);

    // The box of start directions: x in [xLo, xHi], y in [xLo, yHi], z in [zLo, zHi].
    float xLo = -1.0f, xHi = 1.0f, yHi = 1.0f, zLo = -1.0f, zHi = 1.0f;
    const bool coneDirections = randomDirectionAmount > 0.0f ? IsConeBase(type) : IsCone(type);
    if (coneDirections)
    {
        xHi = yHi = sinA;
        xLo = -sinA;
        zLo = 0.0f;
    }
    else if (randomDirectionAmount > 0.0f)
    {
        d0 = std::fabs(d0);
        d1 = std::fabs(d1);
    }
    else if (IsHemisphere(type))
        zLo = 0.0f;
    else if (IsBox(type))
        xHi = yHi = xLo = zLo = 0.0f;
    else if (type == kParticleShapeLine)
        xLo = xHi = zLo = zHi = 0.0f;

    const float lo[3] = {xLo, xLo, zLo};
    const float hi[3] = {xHi, yHi, zHi};
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min({shapeMin[axis] + lo[axis] * d1, shapeMin[axis], lo[axis] * d0, hi[axis] * d0});
        max[axis] = std::max({shapeMax[axis] + hi[axis] * d1, shapeMax[axis], lo[axis] * d0, hi[axis] * d0});
    }
}

namespace
{
// Version 2 and lower held an on-off "randomDirection".
constexpr int kLastVersionWithRandomDirectionFlag = 2;

// Above 0 stays, anything else (NaN too) is 0.
float PositiveOrZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// 0 when negative or NaN, else at most `high`.
float ZeroToAtMost(float value, float high)
{
    return value > 0.0f ? std::min(value, high) : 0.0f;
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true)
{
    // Until the system seeds it.
    SeedEveryLaneAlike(random, 0);
    ResetToDefaults();
}

void ShapeModule::ResetToDefaults()
{
    enabled = true;
    type = kParticleShapeConeBase;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    arc = kFullArc;
    placementMode = 0;
    meshMaterialIndex = 0;
    meshNormalOffset = 0.0f;
    meshScale = 1.0f;
    useMeshMaterialIndex = false;
    useMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
}

void ShapeModule::ValidateProperties()
{
    type = std::clamp(type, 0, kLastShapeType);
    placementMode = std::clamp(placementMode, 0, kLastPlacementMode);
    angle = ZeroToAtMost(angle, kMaxAngle);
    radius = radius > kMinRadius ? radius : kMinRadius;
    length = PositiveOrZero(length);
    boxX = PositiveOrZero(boxX);
    boxY = PositiveOrZero(boxY);
    boxZ = PositiveOrZero(boxZ);
    arc = ZeroToAtMost(arc, kFullArc);
    randomDirectionAmount = ZeroToAtMost(randomDirectionAmount, 1.0f);
    sphericalDirectionAmount = ZeroToAtMost(sphericalDirectionAmount, 1.0f);
}

void ShapeModule::SeedRandom(const ParticleSystemMainSettings& settings)
{
    RandomState4::Seed(random, settings.randomSeed);
}

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(mesh, "m_Mesh");
    transfer.Transfer(meshRenderer, "m_MeshRenderer");
    transfer.Transfer(skinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(meshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(meshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(meshScale, "m_MeshScale");
    transfer.Transfer(useMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(useMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    TransferAlign(transfer);
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithRandomDirectionFlag))
        {
            bool randomDirection = true;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ShapeModule)

void ShapeModulePropertyBindings::RegisterNames(ParticleModulePropertyRegistry& registry) const
{
    registry.AppendModuleProperty("ShapeModule.m_MeshMaterialIndex", this, kTypeFloat, 0);
}

float ShapeModulePropertyBindings::GetFloat(ParticleSystem& system, int index) const
{
    return index == 0 ? float(system.GetShapeModule().meshMaterialIndex) : 0.0f;
}

void ShapeModulePropertyBindings::SetFloat(ParticleSystem& system, int index, float value) const
{
    if (index != 0)
        return;
    WaitForParticleJobs();
    system.GetShapeModule().meshMaterialIndex = PropertyToInt(value);
}
