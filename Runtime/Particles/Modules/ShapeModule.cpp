// The Shape module: its record with defaults, stored form and value check, and the emitter shape's
// reach for the bounds of a system that is estimated from its settings.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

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

constexpr float kTwoPi = 6.28318530717958647692f;
// Keeps every radial fraction off zero: volumes, cone discs and the disc's own minimum distance.
constexpr float kMinimumRadialFraction = 0.005f;
// Vectors no longer than this (squared) have no direction.
constexpr float kMinimumDirectionSquared = 1e-5f;
constexpr float kMinimumAxisSquared = 0.01f;

Vector3f LerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

float TurnAngle(float r)
{
    // Runs backwards: a draw of 0 is a full turn, 0.25 three quarters of one and 1 is angle 0.
    return kTwoPi * (1.0f - r);
}

Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float lengthSquared = SqrMagnitude(v);
    // A NaN length fails the comparison and gives the fallback as well. The limit is a length of
    // about 0.003.
    return lengthSquared > kMinimumDirectionSquared ? v / std::sqrt(lengthSquared) : fallback;
}

// A point of the unit sphere from two draws.
Vector3f SpherePoint(float r1, float r2)
{
    // Heights spread evenly from 1 down to -1 cover a sphere evenly by area; the ring radius
    // follows from the height.
    const float u = 1.0f - 2.0f * r1;
    const float phi = TurnAngle(r2);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - u * u));
    return Vector3f(ring * std::cos(phi), ring * std::sin(phi), u);
}

// A point of the unit disc, never nearer the centre than the square root of the minimum fraction.
Vector2f DiscPoint(float r1, float r2)
{
    const float phi = TurnAngle(r1);
    // The root spreads points evenly by area: draw 0 gives the edge, 0.5 about 0.71 and 1 about
    // 0.07.
    const float q = std::sqrt(Lerp(1.0f, kMinimumRadialFraction, r2));
    return Vector2f(q * std::cos(phi), q * std::sin(phi));
}

float FiniteAtLeast(float value, float low)
{
    // Infinity becomes the low bound too, not a large value.
    return std::isfinite(value) && value > low ? value : low;
}

// The settings as the kernels use them: a script or an animation may have set any value, and a
// value out of range or not finite counts as its bound, so positions stay finite.
struct ShapeSettings
{
    float radius, length, angle, arc, randomAmount, sphericalAmount;
    Vector3f half;
};

ShapeSettings KernelSettings(const ShapeModule& shape)
{
    ShapeSettings s;
    s.radius = FiniteAtLeast(shape.radius, ShapeModule::kMinRadius);
    s.length = FiniteAtLeast(shape.length, 0.0f);
    s.angle = ClampOrLow(shape.angle, 0.0f, ShapeModule::kMaxAngle) * kDegreesToRadians;
    s.arc = ClampOrLow(shape.arc, 0.0f, ShapeModule::kFullArc) * kDegreesToRadians;
    s.randomAmount = ClampOrLow(shape.randomDirectionAmount, 0.0f, 1.0f);
    s.sphericalAmount = ClampOrLow(shape.sphericalDirectionAmount, 0.0f, 1.0f);
    s.half = Vector3f(FiniteAtLeast(shape.boxX, 0.0f), FiniteAtLeast(shape.boxY, 0.0f), FiniteAtLeast(shape.boxZ, 0.0f)) * 0.5f;
    return s;
}

float Component(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void SetComponent(Vector3f& v, int axis, float value)
{
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}
} // namespace

// Works on the module's fields directly, in the shape's frame before any rotation. It takes the
// box of the shape, then the box of possible start directions, and joins both using the travel
// distances d0 and d1, which may be negative.
void ShapeModule::ComputeBounds(Vector3f& min, Vector3f& max, const Vector3f& shapeScale, float d0, float d1) const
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
        // The slanted side widens the base: radius 1, length 5 and 25 degrees reach 1 + 5 * 0.42 =
        // 3.1 from the axis, and a surface point rises at most 5 * 0.91 = 4.5.
        const float wide = r + length * sinA;
        shapeMin = Vector3f(-wide, -wide, 0.0f);
        // A volume point near the axis travels its whole length along a nearly straight direction; only
        // the surface leans every point out by the angle.
        shapeMax = Vector3f(wide, wide, type == kParticleShapeConeVolume ? length : length * std::cos(a));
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
    // Mirrors EmitBatch: a random direction stays inside the cone for the two bases, while for the
    // other cones it can point anywhere, which leaves the full direction box from -1 to 1.
    const bool coneDirections = randomDirectionAmount > 0.0f ? IsConeBase(type) : IsCone(type);
    if (coneDirections)
    {
        xHi = yHi = sinA;
        xLo = -sinA;
        zLo = 0.0f;
    }
    else if (randomDirectionAmount > 0.0f)
    {
        // With directions on all sides the sign of a distance has no meaning; without this a
        // negative d1 would put the widened ends inside the shape's box.
        d0 = std::fabs(d0);
        d1 = std::fabs(d1);
    }
    else if (IsHemisphere(type))
        zLo = 0.0f;
    else if (IsBox(type))
        xHi = yHi = xLo = zLo = 0.0f;
    else if (type == kParticleShapeLine)
        xLo = xHi = zLo = zHi = 0.0f;

    // Without a random direction, boxes are left with +z alone and lines with +y alone, matching
    // what BoxGroup and LineGroup emit. The low end of y is xLo, as the two are equal in each case
    // above.
    const float lo[3] = {xLo, xLo, zLo};
    const float hi[3] = {xHi, yHi, zHi};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Joins the shape's box, that box widened by d1, and travel of d0 from the origin. A cone
        // base with radius 1, 25 degrees, scale 1, d0 0 and d1 5 reaches 1 + 0.42 * 5 = 3.1 in x,
        // and z runs from 0 to 5. Both ends of the d0 travel go into min and max, so a negative d0
        // keeps them in order.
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

// Resets the settings only: the mesh references and the random state keep their values.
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
    // Written so that NaN fails the comparison and becomes the minimum; std::max with the radius
    // first would pass it on.
    radius = radius > kMinRadius ? radius : kMinRadius;
    // There is no upper limit, so infinity stays in the field; KernelSettings counts it as 0 when
    // emitting.
    length = PositiveOrZero(length);
    boxX = PositiveOrZero(boxX);
    boxY = PositiveOrZero(boxY);
    boxZ = PositiveOrZero(boxZ);
    arc = ZeroToAtMost(arc, kFullArc);
    randomDirectionAmount = ZeroToAtMost(randomDirectionAmount, 1.0f);
    sphericalDirectionAmount = ZeroToAtMost(sphericalDirectionAmount, 1.0f);
    // Without a resolved mesh the index can't be judged and stays. The inner maximum keeps the
    // upper limit at 0 for a mesh without submeshes, as std::clamp needs a low end no greater than
    // the high one.
    if (resolvedMesh != nullptr)
        meshMaterialIndex = std::clamp(meshMaterialIndex, 0, std::max(resolvedMesh->GetSubMeshCount() - 1, 0));
}

void ShapeModule::SeedRandom(const ParticleSystemMainSettings& settings)
{
    RandomState4::Seed(random, settings.randomSeed);
}

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    // Comes first because the conversion at the end asks which version was stored.
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    // The order of these calls is the stored layout; moving one breaks the reading of existing
    // binary data.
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
    // Only this reader converts the old flag, and if constexpr keeps StoredVersionAtMost out of
    // the other instantiations.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithRandomDirectionFlag))
        {
            // The old flag replaces the amount read above: on becomes 1 and off becomes 0. The
            // variable starts as on for a read that leaves it untouched.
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
    // Must precede the write: a job still running could be reading the index while it changes.
    WaitForParticleJobs();
    system.GetShapeModule().meshMaterialIndex = PropertyToInt(value);
}

namespace
{
// One group of emission points p and directions d for each shape family, in the shape's own frame.
// The random draws are taken whole groups at a time, in the order each family's stream expects.
using GroupPoints = Vector3f[kParticleGroupSize];

void SphereGroup(RandomState4& random, int type, const ShapeSettings& s, GroupPoints& p, GroupPoints& d)
{
    const bool volume = type == kParticleShapeSphereVolume || type == kParticleShapeHemisphereVolume;
    float r1[4], r2[4], r3[4];
    random.GetFloat(r1);
    random.GetFloat(r2);
    // Surface types skip the third draw, so changing when it is taken shifts all later numbers of
    // the stream.
    if (volume)
        random.GetFloat(r3);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        // The cube root spreads points evenly by volume: draw 0 gives the full radius, 0.5 about
        // 0.8 of it and 1 about 0.17.
        const float c = volume ? std::cbrt(Lerp(1.0f, kMinimumRadialFraction, r3[i])) : 1.0f;
        p[i] = SpherePoint(r1[i], r2[i]) * (s.radius * c);
        // Folds the lower half up instead of drawing again, so the number of draws stays fixed.
        if (IsHemisphere(type))
            p[i].z = std::fabs(p[i].z);
        // The point doubles as an outward direction; ApplyToParticles brings it to length 1.
        d[i] = p[i];
    }
}

void ConeBaseGroup(RandomState4& random, int type, const ShapeSettings& s, float sinA, float cosA, GroupPoints& p, GroupPoints& d)
{
    const bool rim = type == kParticleShapeConeBaseRim;
    // The base takes two draws, the rim one; a random spread takes two more for a second disc point.
    const bool spread = s.randomAmount > 0.0f;
    float r1[4], r2[4], r3[4], r4[4];
    random.GetFloat(r1);
    if (!rim || spread)
        random.GetFloat(r2);
    if (spread)
        random.GetFloat(r3);
    if (spread && !rim)
        random.GetFloat(r4);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        Vector2f b;
        if (rim)
        {
            const float phi = TurnAngle(r1[i]);
            b = Vector2f(std::cos(phi), std::sin(phi));
            if (SqrMagnitude(b) <= kMinimumDirectionSquared)
                b = Vector2f(0.0f, 0.0f);
        }
        else
            b = DiscPoint(r1[i], r2[i]);
        Vector2f e = b;
        // Blends towards a second disc point, so at any amount from 0 to 1 the direction stays
        // inside the cone. The rim used one draw for its own point, so its second point takes
        // draws two and three.
        if (spread)
            e = b + (DiscPoint(rim ? r2[i] : r3[i], rim ? r3[i] : r4[i]) - b) * s.randomAmount;
        p[i] = Vector3f(s.radius * b.x, s.radius * b.y, 0.0f);
        // The centre goes straight along z and the edge leans out by the angle: at 25 degrees the
        // edge point (1, 0) gives (0.42, 0, 0.91).
        d[i] = Vector3f(sinA * e.x, sinA * e.y, cosA);
    }
}

void ConeGroup(RandomState4& random, int type, const ShapeSettings& s, float sinA, float cosA, GroupPoints& p, GroupPoints& d)
{
    const bool volume = type == kParticleShapeConeVolume;
    float r1[4], r2[4], r3[4];
    random.GetFloat(r1);
    random.GetFloat(r2);
    if (volume)
        random.GetFloat(r3);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        Vector2f b;
        if (volume)
            b = DiscPoint(r1[i], r2[i]);
        else
        {
            const float phi = TurnAngle(r1[i]);
            b = Vector2f(std::cos(phi), std::sin(phi));
        }
        const Vector3f v(sinA * b.x, sinA * b.y, cosA);
        // Points inside the disc give a v shorter than 1; normalizing makes the length setting a
        // true distance along the direction.
        const Vector3f n = NormalizedOr(v, Vector3f(0.0f, 0.0f, 0.0f));
        // A surface point needs no disc radius, so its second draw serves as the distance along
        // the side.
        p[i] = Vector3f(s.radius * b.x, s.radius * b.y, 0.0f) + n * (s.length * (volume ? r3[i] : r2[i]));
        d[i] = v;
    }
}

void BoxGroup(RandomState4& random, int type, const ShapeSettings& s, GroupPoints& p, GroupPoints& d)
{
    float r1[4], r2[4], r3[4];
    uint32_t bits[4];
    random.GetFloat(r1);
    random.GetFloat(r2);
    random.GetFloat(r3);
    const bool onFaces = type != kParticleShapeBoxVolume;
    if (onFaces)
        random.Get(bits);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        p[i] = Vector3f(s.half.x * (1.0f - 2.0f * r1[i]), s.half.y * (1.0f - 2.0f * r2[i]), s.half.z * (1.0f - 2.0f * r3[i]));
        if (onFaces)
        {
            const int axis = static_cast<int>(bits[i] % 3u);
            for (int k = 0; k < 3; ++k)
            {
                // Surface: the chosen axis goes to a face; edges: the other two go to theirs.
                const bool toFace = type == kParticleShapeBoxSurface ? k == axis : k != axis;
                // copysign moves the coordinate to the face on its own side: with half size 2,
                // -0.5 becomes -2. An edge point keeps one free axis, a surface point two.
                if (toFace)
                    SetComponent(p[i], k, std::copysign(Component(s.half, k), Component(p[i], k)));
            }
        }
        d[i] = Vector3f(0.0f, 0.0f, 1.0f);
    }
}

void DiscGroup(RandomState4& random, int type, const ShapeSettings& s, GroupPoints& p, GroupPoints& d)
{
    const bool rim = type == kParticleShapeDiscRim;
    float r1[4], r2[4];
    random.GetFloat(r1);
    if (!rim)
        random.GetFloat(r2);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        // Draws run from the full arc down to angle 0: an arc of a half turn with draw 0.25 gives
        // 135 degrees.
        const float phi = s.arc * (1.0f - r1[i]);
        // The minimum here is a distance, not a fraction of the radius: radius 2 with draw 0.5
        // gives about 1.0.
        const float rho = rim ? s.radius : Lerp(s.radius, kMinimumRadialFraction, r2[i]);
        p[i] = Vector3f(rho * std::cos(phi), rho * std::sin(phi), 0.0f);
        d[i] = p[i];
    }
}

void LineGroup(RandomState4& random, const ShapeSettings& s, GroupPoints& p, GroupPoints& d)
{
    float r1[4];
    random.GetFloat(r1);
    for (int i = 0; i < kParticleGroupSize; ++i)
    {
        p[i] = Vector3f(s.radius * (1.0f - 2.0f * r1[i]), 0.0f, 0.0f);
        d[i] = Vector3f(0.0f, 1.0f, 0.0f);
    }
}

// False for a type no family draws (the mesh types emit elsewhere).
bool ShapeGroup(RandomState4& random, int type, const ShapeSettings& s, float sinA, float cosA, GroupPoints& p, GroupPoints& d)
{
    switch (type)
    {
    case kParticleShapeSphereVolume:
    case kParticleShapeHemisphereVolume:
    case kParticleShapeSphereSurface:
    case kParticleShapeHemisphereSurface: SphereGroup(random, type, s, p, d); return true;
    case kParticleShapeConeBase:
    case kParticleShapeConeBaseRim: ConeBaseGroup(random, type, s, sinA, cosA, p, d); return true;
    case kParticleShapeConeVolume:
    case kParticleShapeConeSurface: ConeGroup(random, type, s, sinA, cosA, p, d); return true;
    case kParticleShapeBoxVolume:
    case kParticleShapeBoxSurface:
    case kParticleShapeBoxEdges: BoxGroup(random, type, s, p, d); return true;
    case kParticleShapeDisc:
    case kParticleShapeDiscRim: DiscGroup(random, type, s, p, d); return true;
    case kParticleShapeLine: LineGroup(random, s, p, d); return true;
    default: return false;
    }
}
} // namespace

// Places the particles from first to the end of the storage, which must already hold their start
// position and a velocity whose length is the start speed. Settings are taken once per call, and
// the mesh types leave early for their own path.
void ShapeModule::EmitBatch(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int first,
                            bool fillAxis)
{
    const ShapeSettings s = KernelSettings(*this);
    if (IsMeshType())
    {
        EmitFromMesh(state, particles, emissionBasis, first, fillAxis, s.randomAmount, s.sphericalAmount);
        return;
    }
    const float sinA = std::sin(s.angle);
    const float cosA = std::cos(s.angle);
    // The cone bases keep their random direction inside the cone: the finishing blend is off for them.
    const float finishingRandomAmount = IsConeBase(type) ? 0.0f : s.randomAmount;
    const int count = particles.Count();
    for (int group = first; group < count; group += kParticleGroupSize)
    {
        // Ten particles from 0 give lanes 4, 4 and 2. A short last group still draws for all four
        // lanes, so the stream moves on by whole groups.
        const int lanes = std::min(kParticleGroupSize, count - group);
        Vector3f p[kParticleGroupSize];
        Vector3f d[kParticleGroupSize];
        if (!ShapeGroup(random, type, s, sinA, cosA, p, d))
            return;
        ApplyToParticles(state, particles, emissionBasis, group, lanes, p, d, finishingRandomAmount, s.sphericalAmount, fillAxis);
    }
}

void ShapeModule::ApplyToParticles(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int group,
                              int lanes, const Vector3f* p, Vector3f* d, float randomAmount, float sphericalAmount, bool fillAxis)
{
    const Vector3f unitX(1.0f, 0.0f, 0.0f);
    // Directions that are too short become +x. For spheres and discs the direction is the point
    // itself, so this also catches points within about 0.003 of the centre.
    for (int i = 0; i < kParticleGroupSize; ++i)
        d[i] = NormalizedOr(d[i], unitX);
    if (randomAmount > 0.0f)
    {
        float r1[4], r2[4];
        random.GetFloat(r1);
        random.GetFloat(r2);
        for (int i = 0; i < kParticleGroupSize; ++i)
            d[i] = LerpVector(d[i], SpherePoint(r1[i], r2[i]), randomAmount);
    }
    if (sphericalAmount > 0.0f)
    {
        // Runs on the result of the random blend; at 1 the direction is wholly outward from the
        // shape's origin.
        for (int i = 0; i < kParticleGroupSize; ++i)
            d[i] = LerpVector(d[i], NormalizedOr(p[i], unitX), sphericalAmount);
    }
    for (int lane = 0; lane < lanes; ++lane)
    {
        const size_t i = static_cast<size_t>(group + lane);
        // The emitter's scale is applied along the shape's own axes, so it has to come before the
        // basis.
        const Vector3f offset = emissionBasis.MultiplyVector3(Scale(p[lane], state.emitterScale));
        particles.positionX[i] += offset.x;
        particles.positionY[i] += offset.y;
        particles.positionZ[i] += offset.z;
        // The stored velocity only supplies its length: (0, 0, 5) with direction (1, 0, 0) and an
        // identity basis becomes (5, 0, 0).
        const float speed = Magnitude(Vector3f(particles.velocityX[i], particles.velocityY[i], particles.velocityZ[i]));
        const Vector3f velocity = emissionBasis.MultiplyVector3(d[lane]) * speed;
        particles.velocityX[i] = velocity.x;
        particles.velocityY[i] = velocity.y;
        particles.velocityZ[i] = velocity.z;
        const Vector3f& dir = d[lane];
        if (alignToDirection && particles.rotation3D)
        {
            const float flat = dir.x * dir.x + dir.z * dir.z;
            if (flat > kMinimumDirectionSquared)
            {
                // Angles come from the direction in the shape's frame: -z gives no turn, and +x a
                // yaw of a quarter turn.
                particles.rotationX[i] += std::atan2(-dir.y, std::sqrt(flat));
                particles.rotationY[i] += std::atan2(dir.x, -dir.z);
            }
            else
            {
                // Nearly vertical: x and z are too small for a yaw, so the sign of y decides.
                // Straight up gives minus a quarter turn for both angles.
                particles.rotationX[i] += std::atan2(-dir.y, -dir.x * dir.y);
                particles.rotationY[i] += std::atan2(-dir.y, -0.0f);
            }
        }
        if (fillAxis && particles.hasRotationAxis)
        {
            // At right angles to the direction: +x gives (0, 1, 0). A direction close to z leaves
            // this near 0, and the offset then supplies an axis at right angles to itself, with +y
            // as the last resort.
            Vector3f axis(-dir.y, dir.x, 0.0f);
            if (SqrMagnitude(axis) <= kMinimumAxisSquared)
                axis = Vector3f(offset.z, 0.0f, -offset.x);
            axis = SqrMagnitude(axis) <= kMinimumAxisSquared ? Vector3f(0.0f, 1.0f, 0.0f) : Normalize(axis);
            particles.rotationAxisX[i] = axis.x;
            particles.rotationAxisY[i] = axis.y;
            particles.rotationAxisZ[i] = axis.z;
        }
    }
}
