#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Texture3D;

enum ProbeProxyBoundingBoxMode : int32_t
{
    kProxyBoundsAutomaticLocal = 0,
    kProxyBoundsAutomaticWorld = 1,
    kProxyBoundsCustom = 2,
};
enum ProbeProxyResolutionMode : int32_t
{
    kProxyResolutionAutomatic = 0,
    kProxyResolutionCustom = 1,
};
enum ProbeProxyRefreshMode : int32_t
{
    kProxyRefreshAutomatic = 0,
    kProxyRefreshEveryFrame = 1,
    kProxyRefreshViaScripting = 2,
};

// A box in which light probes are sampled on a grid of at most 32 per axis into a 3D texture, so a
// large renderer is lit by probes that vary across it. Joins the probe proxy-volume manager while
// enabled and active.
class ProbeProxyVolume : public Behaviour
{
    TAVIX_DECLARE_OBJECT(ProbeProxyVolume, Behaviour)
    TAVIX_DECLARE_TRANSFER(ProbeProxyVolume)

public:
    ProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode);
    ~ProbeProxyVolume() override;

    void Reset() override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    // Asks for a new sampling (the only way for refresh mode 2).
    void MarkDirty() { isDirty = true; }

    // Stored fields.
    int32_t boundingBoxMode = kProxyBoundsAutomaticLocal;
    int32_t resolutionMode = kProxyResolutionAutomatic;
    int32_t refreshMode = kProxyRefreshAutomatic;
    int32_t resolutionX = 4, resolutionY = 4, resolutionZ = 4;
    float probeDensity = 1.0f;
    Vector3f boundingBoxSize;
    Vector3f boundingBoxOrigin;
    int32_t probePositionMode = 0; // 0 cell corners, otherwise cell centres

    // The manager's state of the volume.
    AABB samplingBounds;
    AABB worldBounds;
    int32_t gridSizeX = 1, gridSizeY = 1, gridSizeZ = 1;
    int16_t managerIndex = -1;
    bool isDirty = true;
    Texture3D* textures[2] = {nullptr, nullptr};
    int currentTexture = 0;

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    void DestroyTextures();
};
