/*
 * Holds the settings of a probe proxy volume, owns its textures and enters it in the volume
 * manager's list. Resetting, checking, registering and loading all set isDirty, the flag that
 * marks the volume as changed. The textures are released in the clean-up step, and the destructor
 * repeats the release harmlessly because the pointers are nulled.
 */
#include "Runtime/GI/ProbeProxyVolume.h"

#include <cmath>
#include <limits>

#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture3D.h"

TAVIX_IMPLEMENT_OBJECT(ProbeProxyVolume, 259)

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}

ProbeProxyVolume::ProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The same infinite size and zero origin are set again by Reset, so the two places must agree.
    boundingBoxSize = Vector3f(kInfinity, kInfinity, kInfinity);
    boundingBoxOrigin = Vector3f(0, 0, 0);
}

ProbeProxyVolume::~ProbeProxyVolume()
{
    // After CleanupBeforeDestroy has run, this finds only null pointers and does nothing.
    DestroyTextures();
}

// The textures leave the object registry on the main thread: the destructor may run on the deletion
// thread.
void ProbeProxyVolume::CleanupBeforeDestroy()
{
    DestroyTextures();
    Super::CleanupBeforeDestroy();
}

void ProbeProxyVolume::Reset()
{
    Super::Reset();
    boundingBoxMode = kProxyBoundsAutomaticLocal;
    resolutionMode = kProxyResolutionAutomatic;
    refreshMode = kProxyRefreshAutomatic;
    resolutionX = resolutionY = resolutionZ = 4;
    probeDensity = 1.0f;
    boundingBoxSize = Vector3f(kInfinity, kInfinity, kInfinity);
    boundingBoxOrigin = Vector3f(0, 0, 0);
    probePositionMode = 0;
    // New settings make anything derived from the old ones stale, hence the flag.
    isDirty = true;
}

void ProbeProxyVolume::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded or edited values can lie outside the enum, so an unknown mode falls back to the
    // automatic one.
    if (boundingBoxMode < kProxyBoundsAutomaticLocal || boundingBoxMode > kProxyBoundsCustom)
        boundingBoxMode = kProxyBoundsAutomaticLocal;
    if (refreshMode < kProxyRefreshAutomatic || refreshMode > kProxyRefreshViaScripting)
        refreshMode = kProxyRefreshAutomatic;
    // Catches NaN as well as both infinities. Finite values pass unchanged, including zero and
    // negative ones.
    if (!std::isfinite(probeDensity))
        probeDensity = 1.0f;
    isDirty = true;
}

void ProbeProxyVolume::RegisterWithUpdateManager()
{
    // Set before the manager is looked up, so the volume is dirty when it is added and stays
    // marked even if there is no manager.
    isDirty = true;
    if (ProbeProxyVolumeManager* manager = GetProbeProxyVolumeManager())
        manager->Add(*this);
}

void ProbeProxyVolume::UnregisterFromUpdateManager()
{
    // The manager may already be gone, in which case there is no list to leave.
    if (ProbeProxyVolumeManager* manager = GetProbeProxyVolumeManager())
        manager->Remove(*this);
}

void ProbeProxyVolume::DestroyTextures()
{
    // The loop variable is a reference to the pointer, so the null written below reaches the
    // member array. With a copy, a second call would destroy the same texture twice.
    for (Texture3D*& texture : textures)
    {
        if (texture != nullptr)
            DestroyAndFreeObject(texture);
        texture = nullptr;
    }
}

template <class TransferFunction>
void ProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    transfer.Transfer(refreshMode, "m_RefreshMode");
    transfer.Transfer(resolutionMode, "m_ResolutionMode");
    transfer.Transfer(boundingBoxMode, "m_BoundingBoxMode");
    TransferVector3Value(transfer, boundingBoxSize, "m_BoundingBoxSize");
    TransferVector3Value(transfer, boundingBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(resolutionX, "m_ResolutionX");
    transfer.Transfer(resolutionY, "m_ResolutionY");
    transfer.Transfer(resolutionZ, "m_ResolutionZ");
    transfer.Transfer(probePositionMode, "m_ProbePositionMode");
    transfer.Transfer(probeDensity, "m_ProbeDensity");
    // Decided at compile time: only backends that read into the object mark it dirty, so saving a
    // volume leaves the flag as it was.
    if constexpr (kIsReadTransfer<TransferFunction>)
        isDirty = true;
}

TAVIX_IMPLEMENT_TRANSFER(ProbeProxyVolume)
