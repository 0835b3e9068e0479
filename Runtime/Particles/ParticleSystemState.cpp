/*
 * Sets, limits and serializes a particle system's main settings, and looks after the playback
 * state its updates work on. Transfer reads raw values and converts older layouts as it goes, but
 * limits nothing itself, so ValidateProperties has to run afterwards. The runtime part restarts
 * emission from a seed, moves the cycle clock and frees the scratch arrays of one update. Those
 * release functions leave null pointers and zero counts behind, so the state's destructor can call
 * them again after a normal release.
 */
#include "Runtime/Particles/ParticleSystemState.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
// The last stored versions of the system with a float start delay and no scaling mode, with the
// seed alone deciding automatic seeding, and with the simulation space as a local-space bool.
constexpr int kLastVersionWithFloatDelay = 1;
constexpr int kLastVersionWithSeedOnly = 3;
constexpr int kLastVersionWithLocalSpaceBool = 4;
} // namespace

ParticleSystemMainSettings::ParticleSystemMainSettings()
{
    ResetToDefaults();
}

void ParticleSystemMainSettings::ResetToDefaults()
{
    randomSeed = 0;
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = kParticleSpaceLocal;
    scalingMode = kParticleScalingLocal;
    startDelay.SetConstant(0.0f);
}

// NaN is tested separately because std::clamp would hand it back unchanged. Prewarm survives only
// on a looping system, and there it forces the start delay to 0.
void ParticleSystemMainSettings::ValidateProperties()
{
    // A non-finite value read from a file would turn every later step into NaN: it takes the nearest limit.
    lengthInSec = std::isnan(lengthInSec) ? kMinLength : std::clamp(lengthInSec, kMinLength, kMaxLength);
    if (startDelay.scalar < 0.0f || std::isnan(startDelay.scalar))
        startDelay.scalar = 0.0f;
    // Comes after the scalar's correction, so the cache is not refreshed from a rejected value.
    startDelay.UpdatePolynomialCache();
    simulationSpeed = std::isnan(simulationSpeed) ? 0.0f : std::clamp(simulationSpeed, 0.0f, kMaxSimulationSpeed);
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.SetConstant(0.0f);
}

template <class TransferFunction>
void ParticleSystemMainSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    TransferAlign(transfer);
    bool floatDelay = false, seedOnly = false, localSpaceBool = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Only this reader asks for the stored version; with other backends the flags stay false
        // and the current layout applies. The limits nest: version 1 sets all three flags, version
        // 3 the last two, version 4 just localSpaceBool.
        floatDelay = transfer.StoredVersionAtMost(kLastVersionWithFloatDelay);
        seedOnly = transfer.StoredVersionAtMost(kLastVersionWithSeedOnly);
        localSpaceBool = transfer.StoredVersionAtMost(kLastVersionWithLocalSpaceBool);
    }
    if (floatDelay)
    {
        // Without the field the delay is 0: a scalar kept from before would be a value no file held.
        float seconds = 0.0f;
        transfer.Transfer(seconds, "startDelay");
        startDelay.SetConstant(seconds);
    }
    else
        transfer.Transfer(startDelay, "startDelay");
    TransferAlign(transfer);
    if (localSpaceBool)
    {
        // The old true meant local, yet as an integer it would be 1, the world value, so it is
        // mapped by hand. A missing field leaves the current space alone.
        bool local = false;
        transfer.Transfer(local, "moveWithTransform");
        if (LastFieldWasStored(transfer))
            moveWithTransform = local ? kParticleSpaceLocal : kParticleSpaceWorld;
    }
    else
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    TransferAlign(transfer);
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    if (floatDelay)
        scalingMode = kParticleScalingShape;
    else
        transfer.Transfer(scalingMode, "scalingMode");
    // The unsigned seed is stored as an "int".
    int32_t seed = seedOnly ? 0 : static_cast<int32_t>(randomSeed);
    // The cast keeps all bits: seed 4294967295 is stored as -1 and reads back the same.
    transfer.Transfer(seed, "randomSeed");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if (seedOnly && !LastFieldWasStored(transfer))
            seed = 0;
        randomSeed = static_cast<uint32_t>(seed);
        // Replaces the flag read above: a stored seed of 0 turns automatic seeding on, while 42
        // turns it off and is kept.
        if (seedOnly)
            autoRandomSeed = seed == 0;
    }
}

// The template's body lives in this source file, so each backend needs an explicit instantiation
// here or its callers fail to link.
#define TAVIX_INSTANTIATE_SETTINGS_TRANSFER(Arg, Backend) template void ParticleSystemMainSettings::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_SETTINGS_TRANSFER, 0)
template void ParticleSystemMainSettings::Transfer(JsonTransferReader& transfer);
template void ParticleSystemMainSettings::Transfer(JsonTransferWriter& transfer);

// Dropping both carried values along with reseeding keeps leftovers of an earlier run from
// changing the new one.
void ParticleEmissionState::Reset(uint32_t seed)
{
    spacingFactor = 0.0f;
    fraction = 0.0f;
    RandomState::Seed(random, seed);
}

void ParticleSystemRuntimeState::ReleaseSubEmitterLists()
{
    if (subEmitterSnapshots != nullptr)
    {
        // Snapshots were built in place and own curve keys, so each destructor must run before the
        // block is freed, while subEmitterCount still holds the number built.
        for (int i = 0; i < subEmitterCount; ++i)
            subEmitterSnapshots[i].~SubEmitterEmissionSnapshot();
        TAVIX_FREE(MemoryLabel::TempJobAlloc, subEmitterSnapshots);
    }
    if (pendingSubEmissions != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, pendingSubEmissions);
    subEmitterSnapshots = nullptr;
    pendingSubEmissions = nullptr;
    subEmitterCount = birthSubEmitterCount = collisionSubEmitterCount = deathSubEmitterCount = 0;
    pendingSubEmissionCount = pendingSubEmissionCapacity = 0;
}

void ParticleSystemRuntimeState::ReleaseCollisionPlanes()
{
    if (collisionPlanes != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, collisionPlanes);
    collisionPlanes = nullptr;
    collisionPlaneCount = 0;
}

void ParticleSystemRuntimeState::AdvanceCycleTime(float dt, float lengthInSec, bool looping)
{
    time += dt;
    for (int i = 0; i < pendingSubEmissionCount; ++i)
        pendingSubEmissions[i].age += dt;
    if (looping)
    {
        // With a length of 5, time 4.9 and dt 0.3 give 5.2, which wraps to 0.2 and counts a loop;
        // exactly 5 does not wrap yet. Without looping the same step stops at 5.
        if (time > lengthInSec)
        {
            time -= lengthInSec;
            ++loopCount;
        }
    }
    else
        time = std::min(time, lengthInSec);
}
