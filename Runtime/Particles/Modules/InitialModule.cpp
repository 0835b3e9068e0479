// The Initial module: its record with defaults, stored form and value check, and its birth step (the
// start values every new particle takes from its settings).
#include "Runtime/Particles/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Shortest lifetime a particle is given, so the inverse stays finite.
constexpr float kMinimumLifetime = 0.00001f;
// The stream constant of the gravity modifier's random value.
constexpr uint32_t kGravityModifierStream = 0xE2B7C3C3u;
// A gravity not longer than this adds nothing under a constant or curve modifier.
constexpr float kMinimumGravitySquared = 9.99999905e-09f;
// Below this squared length the emitter's forward axis gives no direction.
constexpr float kMinimumAxisLengthSquared = 0.00001f;

// a * m / 255 rounded exactly, on one byte channel.
uint8_t MultiplyChannel(uint8_t a, uint8_t m)
{
    // Works in unsigned because the product does not fit a byte. For 128 and 128, x is 16512, x >>
    // 8 is 64, and 16576 >> 8 gives 64, the rounded value of 64.25. Multiplying by 255 returns the
    // other operand unchanged.
    const unsigned x = unsigned(a) * unsigned(m) + 128u;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

ColorRGBA32 MultiplyColor(ColorRGBA32 a, ColorRGBA32 m)
{
    // Alpha is multiplied like the colour channels, so an opaque white multiplier is neutral.
    return ColorRGBA32(MultiplyChannel(a.r, m.r), MultiplyChannel(a.g, m.g), MultiplyChannel(a.b, m.b), MultiplyChannel(a.a, m.a));
}

// The last stored versions with the legacy inherit velocity and with a plain float gravity.
constexpr int kLastVersionWithInheritVelocity = 1;
constexpr int kLastVersionWithFloatGravity = 2;

} // namespace

InitialModule::InitialModule() : ParticleSystemModule(true)
{
    // Until the system seeds it.
    SeedEveryLaneAlike(random, 0);
    ResetToDefaults();
}

void InitialModule::ResetToDefaults()
{
    // The generator keeps its state. The start overrides are part of the reset, so values set for
    // an earlier emission do not survive it.
    enabled = true;
    ResetToConstant(startLifetime, 5.0f);
    ResetToConstant(startSpeed, 5.0f);
    startColor = MinMaxGradient();
    ResetToConstant(startSize, 1.0f);
    ResetToConstant(startSizeY, 1.0f);
    ResetToConstant(startSizeZ, 1.0f);
    ResetToConstant(startRotationX, 0.0f);
    ResetToConstant(startRotationY, 0.0f);
    ResetToConstant(startRotation, 0.0f);
    ResetToConstant(gravityModifier, 0.0f);
    randomizeRotationDirection = 0.0f;
    inheritVelocity = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    ResetStartOverrides();
}

template <class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return; // no references
    else
    {
        // The version has to come before the fields, as the branches below ask for the stored
        // version to choose how to read them.
        TransferClassVersion(transfer, kVersion);
        // Written data always carries true; readers read the stored value over it.
        enabled = true;
        TransferHead(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startSizeY, "startSizeY");
        transfer.Transfer(startSizeZ, "startSizeZ");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        TransferAlign(transfer);
        // Only the converting reader can meet older layouts; the other transfers keep this false
        // and handle gravity as a curve.
        bool floatGravity = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            // This value is read from data of version 1 or older and written by no transfer; with
            // newer data the member keeps what it held.
            if (transfer.StoredVersionAtMost(kLastVersionWithInheritVelocity))
                transfer.Transfer(inheritVelocity, "inheritVelocity");
            // Versions up to 2 hold a plain float under the same name as the later curve, so the
            // type must be settled before the field is read. Version 1 thus has both old fields,
            // version 2 only the float gravity.
            floatGravity = transfer.StoredVersionAtMost(kLastVersionWithFloatGravity);
        }
        if (floatGravity)
        {
            float gravity = 0.0f;
            transfer.Transfer(gravity, "gravityModifier");
            // The old number becomes a constant curve, so the update step needs no separate case
            // for it.
            ResetToConstant(gravityModifier, gravity);
        }
        else
            transfer.Transfer(gravityModifier, "gravityModifier");
    }
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(InitialModule)

void InitialModule::ValidateProperties()
{
    // Only the scalars are limited, not the curve keys, so an evaluated value can still leave
    // these ranges; UsableLifetime and NonNegativeSize bound lifetimes and sizes again at birth.
    // Rotations have no limit here.
    ClampCurveScalar(startLifetime, kMinStartLifetime, kMaxMagnitude);
    ClampCurveScalar(startSpeed, -kMaxMagnitude, kMaxMagnitude);
    ClampCurveScalar(startSize, 0.0f, kMaxMagnitude);
    ClampCurveScalar(startSizeY, 0.0f, kMaxMagnitude);
    ClampCurveScalar(startSizeZ, 0.0f, kMaxMagnitude);
    ClampCurveScalar(gravityModifier, -kMaxMagnitude, kMaxMagnitude);
    maxNumParticles = std::max(maxNumParticles, 0);
    if (randomizeRotationDirection < 0.0f)
        randomizeRotationDirection = 0.0f;
    else if (randomizeRotationDirection > 1.0f)
        randomizeRotationDirection = 1.0f;
}

void InitialModule::SeedRandom(const ParticleSystemMainSettings& settings)
{
    // The same seed repeats the same start values only while the births draw in the same order and
    // number, which is why the draw order below matters.
    RandomState4::Seed(random, settings.randomSeed);
}

// Has to run before the modules that add to the module or angular velocities in the same step,
// since it clears both after applying gravity.
void InitialModule::UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& storage,
                                     int first, int end, const float steps[4], bool rotating) const
{
    if (first >= end)
        return;
    // This is the system's position in its cycle, not a particle's age, so a curve modifier has
    // one value for all particles at a given moment: at time 2.5 of a 5 second cycle, t is 0.5.
    const float t = state.time / settings.lengthInSec;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    const Vector3f gravity = GetGravity();
    // Into the emitter's space, scale undone, unless particles live in the world.
    const Vector3f direction = world ? gravity : state.worldToEmitter.MultiplyVector3(gravity);
    const int mode = gravityModifier.EvaluationMode();
    const bool random = mode == kMinMaxCurveRandomBetweenTwoCurves || mode == kMinMaxCurveRandomBetweenTwoConstants;
    if (random)
    {
        for (int i = first; i < end; ++i)
        {
            const size_t at = static_cast<size_t>(i);
            // The random value comes from the particle's seed and a fixed stream, so a particle
            // keeps its own place between the two bounds from frame to frame.
            const float k = gravityModifier.Evaluate(t, ParticleRandomValue(storage.randomSeed[at], kGravityModifierStream));
            const float step = LaneStep(steps, i - first);
            storage.velocityX[at] += direction.x * k * step;
            storage.velocityY[at] += direction.y * k * step;
            storage.velocityZ[at] += direction.z * k * step;
        }
    }
    else if (SqrMagnitude(gravity) > kMinimumGravitySquared)
    {
        // Without a random mode one modifier fits the whole range, and the weight of 0 has no
        // influence. Gravity of -9.81 with a modifier of 2 and a step of 0.02 changes the velocity
        // by -0.3924.
        AddLaneSteppedVector(storage.velocityX.data(), storage.velocityY.data(), storage.velocityZ.data(), first, end,
                             direction * gravityModifier.Evaluate(t, 0.0f), steps);
    }
    // Module velocities are rebuilt from zero in each step; without this the contributions of
    // earlier frames would pile up.
    FillRange(storage.moduleVelocityX.data(), first, end, 0.0f);
    FillRange(storage.moduleVelocityY.data(), first, end, 0.0f);
    FillRange(storage.moduleVelocityZ.data(), first, end, 0.0f);
    // When `rotating` is false the stored angular velocities stay as they are. The x and y
    // channels are touched only with 3D rotation.
    if (storage.hasAngularVelocity && rotating)
    {
        FillRange(storage.angularVelocityZ.data(), first, end, 0.0f);
        if (storage.rotation3D)
        {
            FillRange(storage.angularVelocityX.data(), first, end, 0.0f);
            FillRange(storage.angularVelocityY.data(), first, end, 0.0f);
        }
    }
}

void InitialModule::SetStartOverrides(ColorRGBA32 color, const Vector3f& size, const Vector3f& rotation, const Vector3f& axis)
{
    // The values apply to every InitializeNewParticles call until they are replaced, so a caller
    // that sets them for one emission has to call ResetStartOverrides afterwards.
    startColorMultiplier = color;
    startSizeMultiplier = size;
    startRotationOffset = rotation;
    startAxisOfRotation = axis;
}

void InitialModule::ResetStartOverrides()
{
    // White, unit size and zero rotation change nothing. The zero axis means no override:
    // InitializeNewParticles puts the z axis in its place.
    SetStartOverrides(ColorRGBA32(255, 255, 255, 255), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// The start values one group of four draws after its seeds (and, timed, after its lifetime).
struct GroupDraws
{
    // The y and z sizes and the x and y rotations are filled only when the matching flag below is
    // true, so a reader must test the flag first.
    float size[4], sizeY[4], sizeZ[4], rotation[4], rotationX[4], rotationY[4];
    ColorRGBA32 colors[4];
    bool size3D = false;
    bool rotation3D = false;
};

namespace
{
// The value check keeps a NaN scalar as stored; it must not reach the particles. A NaN lifetime is the
// shortest one, a NaN size 0. A curve whose keys overflow the scalar's product to infinity would give
// a particle that never ages (an inverse of 0): the longest lifetime is the scalar's largest.
float UsableLifetime(float lifetime)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gets the
    // minimum. A lifetime of 0 becomes 0.00001 and its inverse 100000.
    if (!(lifetime > kMinimumLifetime))
        return kMinimumLifetime;
    return std::min(lifetime, InitialModule::kMaxMagnitude);
}

float NonNegativeSize(float size)
{
    // NaN fails the comparison too and gives 0, as negative sizes do.
    return size > 0.0f ? size : 0.0f;
}

// Unit direction of the emitter's z axis, none when it has no length.
Vector3f EmissionDirection(const Matrix4x4f& matrix)
{
    const Vector3f direction = matrix.GetAxisZ();
    const float lengthSquared = SqrMagnitude(direction);
    // The limit is on the squared length, so an axis shorter than about 0.003 counts as none;
    // dividing by such a length would blow up rounding errors.
    return lengthSquared > kMinimumAxisLengthSquared ? direction / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

// Draws for all four lanes even when fewer particles are born. The number of draws depends on the
// two 3D flags but not on the curve modes, so changing a curve from constant to random does not
// shift the later values.
void InitialModule::DrawGroup(const ParticleStorage& storage, const float t[4], GroupDraws& draws)
{
    float r[4];
    random.GetFloat(r);
    startSize.Evaluate4(t, r, draws.size);
    // Both sides must agree: the storage needs the channels and the module must want separate
    // sizes. When this is false the y and z draws are skipped, which moves the rotation and colour
    // draws forward in the sequence.
    draws.size3D = storage.size3D && size3D;
    if (draws.size3D)
    {
        random.GetFloat(r);
        startSizeY.Evaluate4(t, r, draws.sizeY);
        random.GetFloat(r);
        startSizeZ.Evaluate4(t, r, draws.sizeZ);
    }
    random.GetFloat(r);
    startRotation.Evaluate4(t, r, draws.rotation);
    // The same rule for rotation. The flag also tells WriteParticle whether the x and y arrays
    // hold values.
    draws.rotation3D = storage.rotation3D && rotation3D;
    if (draws.rotation3D)
    {
        random.GetFloat(r);
        startRotationX.Evaluate4(t, r, draws.rotationX);
        random.GetFloat(r);
        startRotationY.Evaluate4(t, r, draws.rotationY);
    }
    // A fresh set of random values per property keeps the colour independent of size and rotation.
    random.GetFloat(r);
    startColor.Evaluate4(t, r, draws.colors);
}

// Fills one slot except for its age and lifetime, which the two callers compute differently, and
// its inherited velocity. Optional channels are written only where the storage has them, so a new
// particle does not start with whatever its slot held.
void InitialModule::WriteParticle(ParticleStorage& storage, size_t i, uint32_t seed, const Vector3f& origin, const Vector3f& direction,
                                  const GroupDraws& draws, int lane, const StartOverrides& overrides) const
{
    storage.randomSeed[i] = seed;
    // Derived from the particle's seed rather than the generator, so the sign costs no draw and
    // can be worked out again from the seed.
    const float sign = RotationDirectionSign(seed, randomizeRotationDirection);
    storage.positionX[i] = origin.x;
    storage.positionY[i] = origin.y;
    storage.positionZ[i] = origin.z;
    // The velocity starts as the bare unit direction, or zero when the emitter's axis has no
    // length; startSpeed is not applied here.
    storage.velocityX[i] = direction.x;
    storage.velocityY[i] = direction.y;
    storage.velocityZ[i] = direction.z;
    storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
    const float s = NonNegativeSize(draws.size[lane]);
    storage.sizeX[i] = overrides.size.x * s;
    if (storage.size3D)
    {
        // Without separate sizes the x draw serves all axes, yet each axis keeps its own
        // multiplier: a draw of 2 with multipliers 1, 3, 1 gives 2, 6, 2.
        storage.sizeY[i] = overrides.size.y * (draws.size3D ? NonNegativeSize(draws.sizeY[lane]) : s);
        storage.sizeZ[i] = overrides.size.z * (draws.size3D ? NonNegativeSize(draws.sizeZ[lane]) : s);
    }
    // The sign flips the sum, offset included: an offset of 10 and a draw of 30 with a sign of -1
    // give -40.
    storage.rotationZ[i] = sign * (overrides.rotation.z + draws.rotation[lane]);
    if (storage.rotation3D)
    {
        // If the storage has 3D rotation but the module does not use it, x and y start at 0 and
        // the override's offsets for them are dropped.
        storage.rotationX[i] = draws.rotation3D ? sign * (overrides.rotation.x + draws.rotationX[lane]) : 0.0f;
        storage.rotationY[i] = draws.rotation3D ? sign * (overrides.rotation.y + draws.rotationY[lane]) : 0.0f;
    }
    if (storage.hasAngularVelocity)
    {
        storage.angularVelocityZ[i] = 0.0f;
        if (storage.rotation3D)
            storage.angularVelocityX[i] = storage.angularVelocityY[i] = 0.0f;
    }
    storage.color[i] = MultiplyColor(draws.colors[lane], overrides.color);
    if (storage.hasRotationAxis)
    {
        storage.rotationAxisX[i] = overrides.axis.x;
        storage.rotationAxisY[i] = overrides.axis.y;
        storage.rotationAxisZ[i] = overrides.axis.z;
    }
    for (int stream = 0; stream < storage.emitAccumulatorCount; ++stream)
        storage.emitAccumulator[stream][i] = 0.0f;
    if (storage.hasLightFlags)
        storage.lightFlags.Set(static_cast<int>(i), false);
}

// The storage must already count the new particles: this fills the slots from `first` to the end
// and adds none.
void InitialModule::InitializeNewParticles(ParticleStorage& storage, const Matrix4x4f& birthMatrix, int first, float normalizedTime)
{
    const int count = storage.Count();
    const Vector3f origin = birthMatrix.GetPosition();
    const Vector3f direction = EmissionDirection(birthMatrix);
    // The axis is resolved once for the whole batch, with the z axis standing in for one too short
    // to give a direction.
    const StartOverrides overrides{startColorMultiplier, startSizeMultiplier, startRotationOffset,
                                   SqrMagnitude(startAxisOfRotation) > kMinimumAxisLengthSquared ? startAxisOfRotation : Vector3f(0.0f, 0.0f, 1.0f)};
    const float t[4] = {normalizedTime, normalizedTime, normalizedTime, normalizedTime};

    // Draws per group, in this order: seed, lifetime, size, [size y, size z], rotation, [rotation x,
    // rotation y], colour.
    for (int group = first; group < count; group += kParticleGroupSize)
    {
        // The last group can be partial: six particles make groups of 4 and 2 lanes. The second
        // group still draws four values per property, so the sequence advances by whole groups.
        const int lanes = std::min(kParticleGroupSize, count - group);
        uint32_t seeds[4];
        float r[4];
        float lifetime[4];
        random.Get(seeds);
        random.GetFloat(r);
        startLifetime.Evaluate4(t, r, lifetime);
        GroupDraws draws;
        DrawGroup(storage, t, draws);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const size_t i = static_cast<size_t>(group + lane);
            WriteParticle(storage, i, seeds[lane], origin, direction, draws, lane, overrides);
            storage.agePercent[i] = 0.0f;
            storage.inverseLifetime[i] = 1.0f / UsableLifetime(lifetime[lane]);
        }
    }
}

// Adds particles whose birth lies in the past, already aged, and moves the caller's count forward.
// It writes from that count on without growing the arrays, so the caller must have made room for
// the record's particles.
void InitialModule::EmitTimedParticles(const ParticleSystemMainSettings& settings, ParticleStorage& storage, const Matrix4x4f& emissionMatrix,
                                       const Vector3f& emitterVelocity, const TimedEmissionRecord& record, int& count)
{
    const float normalizedTime = record.time / settings.lengthInSec;
    const float t[4] = {normalizedTime, normalizedTime, normalizedTime, normalizedTime};
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f direction = EmissionDirection(emissionMatrix);
    // The overrides of a sub-emission do not reach this path.
    const StartOverrides neutral{ColorRGBA32(255, 255, 255, 255), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    const int64_t n = record.count;
    for (int64_t j = 0; j < n; j += kParticleGroupSize)
    {
        float r[4];
        float lifetime[4];
        float remaining[4];
        // The lifetime is drawn before the seeds, the reverse of InitializeNewParticles, so that a
        // group found dead can be dropped after a single draw.
        random.GetFloat(r);
        startLifetime.Evaluate4(t, r, lifetime);
        bool anyAlive = false;
        for (int lane = 0; lane < kParticleGroupSize; ++lane)
        {
            const uint64_t particle = static_cast<uint64_t>(j + lane);
            // Only the first spacedCount particles are spread out in time, the rest share an
            // offset of 0. With a spacing of 0.1 and a spacing offset of 0.5, particle 3 gets 0.1
            // · 3.5 = 0.35.
            const float offset = particle < record.spacedCount ? record.spacing * (record.spacingOffset + float(particle)) : 0.0f;
            // Bounded before the subtraction, so the remaining time and the inverse below rest on
            // the same lifetime.
            lifetime[lane] = UsableLifetime(lifetime[lane]);
            remaining[lane] = lifetime[lane] - record.elapsed - offset;
            anyAlive = anyAlive || remaining[lane] > 0.0f;
        }
        // Groups are kept or dropped whole. One living lane keeps the group, and its dead lanes
        // get an age at or past the maximum from the formula below.
        if (!anyAlive)
            continue;
        const int appended = static_cast<int>(std::min<int64_t>(n - j, kParticleGroupSize));
        const int first = count;
        count += appended;
        uint32_t seeds[4];
        random.Get(seeds);
        GroupDraws draws;
        DrawGroup(storage, t, draws);
        for (int lane = 0; lane < appended; ++lane)
        {
            const size_t i = static_cast<size_t>(first + lane);
            WriteParticle(storage, i, seeds[lane], origin, direction, draws, lane, neutral);
            const float inverse = 1.0f / lifetime[lane];
            storage.inverseLifetime[i] = inverse;
            // Age is the part of the lifetime already used. A lifetime of 1 with 0.2 elapsed and
            // an offset of 0.35 leaves 0.45, so the particle starts at 0.55 of the maximum age.
            storage.agePercent[i] = (1.0f - remaining[lane] * inverse) * kParticleMaxAgePercent;
            if (storage.hasInheritedVelocity)
            {
                // Stored raw, just as InheritVelocityModule::ApplyBirthContribution does, for that
                // module's later steps to scale.
                storage.inheritedVelocityX[i] = emitterVelocity.x;
                storage.inheritedVelocityY[i] = emitterVelocity.y;
                storage.inheritedVelocityZ[i] = emitterVelocity.z;
            }
        }
    }
}

namespace
{
// Indices 3 to 10 and 20: curve scalars; 11 to 18: the bytes of the start colour's two colours; 19
// the rotation-direction probability.
constexpr const char* kInitialPropertyNames[InitialModulePropertyBindings::kPropertyCount] = {
    "looping",
    "simulationSpeed",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier.scalar",
};
// These borders have to follow the order of the name table above, because the index is all that
// links a name to its field.
constexpr int kFirstColorProperty = 11;
constexpr int kRotationDirectionProperty = 19;
constexpr int kGravityProperty = 20;

// The curve of indices 3 to 10 and 20, else null.
MinMaxCurve* InitialCurve(InitialModule& module, int index)
{
    // Listed in the order of the names from startLifetime on: index 5 less the first module index
    // 3 picks entry 2, startSize. Gravity sits at the end of the table, outside this run, and is
    // tested by itself.
    MinMaxCurve* const curves[] = {&module.startLifetime,  &module.startSpeed,     &module.startSize,      &module.startSizeY,
                                   &module.startSizeZ,     &module.startRotationX, &module.startRotationY, &module.startRotation};
    if (index >= InitialModulePropertyBindings::kFirstModuleProperty && index < kFirstColorProperty)
        return curves[index - InitialModulePropertyBindings::kFirstModuleProperty];
    return index == kGravityProperty ? &module.gravityModifier : nullptr;
}

// The colour byte of indices 11 to 18, else null.
uint8_t* InitialColorByte(InitialModule& module, int index)
{
    if (index < kFirstColorProperty || index >= kRotationDirectionProperty)
        return nullptr;
    // Four bytes per colour: index 16 is 5 past the first, so it lies in the second colour and 5 %
    // 4 = 1 picks its green byte.
    const int channel = (index - kFirstColorProperty) % 4;
    ColorRGBA32& color = index - kFirstColorProperty < 4 ? module.startColor.minColor : module.startColor.maxColor;
    uint8_t* const bytes[] = {&color.r, &color.g, &color.b, &color.a};
    return bytes[channel];
}
} // namespace

void InitialModulePropertyBindings::RegisterNames(ParticleModulePropertyRegistry& registry) const
{
    registry.AppendModuleProperty(kInitialPropertyNames[kLooping], this, kTypeBool, kLooping);
    // Everything after looping is registered as a float, the colour bytes included. The name
    // pointer and the start index are moved by the same amount so that names and indices stay
    // paired.
    RegisterFloats(registry, kInitialPropertyNames + kSimulationSpeed, kPropertyCount - kSimulationSpeed, kSimulationSpeed);
}

float InitialModulePropertyBindings::GetFloat(ParticleSystem& system, int index) const
{
    InitialModule& module = system.GetInitialModule();
    if (index == kLooping)
        return system.GetLooping() ? 1.0f : 0.0f;
    if (index == kSimulationSpeed)
        return system.GetSimulationSpeed();
    if (index == kStartDelay)
        return system.GetStartDelay();
    if (const MinMaxCurve* curve = InitialCurve(module, index))
        return curve->scalar;
    // Colour channels are reported on the byte scale from 0 to 255, not from 0 to 1.
    if (const uint8_t* channel = InitialColorByte(module, index))
        return float(*channel);
    return index == kRotationDirectionProperty ? module.randomizeRotationDirection : 0.0f;
}

void InitialModulePropertyBindings::SetFloat(ParticleSystem& system, int index, float value) const
{
    // The settings store without waiting; the module's fields wait for the jobs.
    if (index == kLooping)
        return system.SetLooping(value != 0.0f);
    if (index == kSimulationSpeed)
        return system.SetSimulationSpeed(value);
    if (index == kStartDelay)
        return system.SetStartDelay(value);
    // An index outside the module's fields leaves before the wait, so it does not stall on running
    // jobs.
    if (index < kFirstModuleProperty || index >= kPropertyCount)
        return;
    // Running jobs read these fields, so the wait must come before the first write.
    WaitForParticleJobs();
    InitialModule& module = system.GetInitialModule();
    // After the range test above, index 19 is the only one that is neither a curve nor a colour
    // byte, so the last branch needs no check of its own.
    if (MinMaxCurve* curve = InitialCurve(module, index))
        SetCurveScalar(*curve, value);
    else if (uint8_t* channel = InitialColorByte(module, index))
        *channel = PropertyToByte(value);
    else
        module.randomizeRotationDirection = value;
}

namespace
{
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
// The line the missing-physics warning reports, with no file.
constexpr int kMissingPhysicsWarningLine = 59;
// Systems update in parallel jobs: the first to take the flag logs.
std::atomic<bool> s_MissingPhysicsWarned{false};
} // namespace

Vector3f InitialModule::GetGravity() const
{
    // A zero scalar switches gravity off before the manager is looked up, so a system without
    // gravity does not cause the warning.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (const auto* physics = static_cast<const PhysicsManager*>(GetManagerBySlot(kPhysicsManagerSlot)))
        return physics->GetGravity();
    // The exchange returns the old value, so just one of several parallel callers sees false and
    // logs. Relaxed order is enough because the flag guards no other data.
    if (!s_MissingPhysicsWarned.exchange(true, std::memory_order_relaxed))
        LogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of "
                   "9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                   0, "", kMissingPhysicsWarningLine, kLogModeWarning, 0, 0, 0);
    return kDefaultGravity;
}

void InitialModule::ResetMissingPhysicsWarning()
{
    // Lets the next system that needs the default gravity log the warning once more.
    s_MissingPhysicsWarned.store(false, std::memory_order_relaxed);
}
