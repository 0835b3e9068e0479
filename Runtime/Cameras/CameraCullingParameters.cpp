/*
 * Fills the parameters for light culling from a camera's current state, as a single mono view with
 * six frustum planes and no shadow data yet.
 */
#include "Runtime/Cameras/CameraCullingParameters.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/QualitySettings.h"

void SetupCameraCullingParameters(const Camera& camera, CameraCullingParameters& out)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    out.position = cameraToWorld.GetPosition();
    // The camera looks along its negative z axis.
    out.forward = NormalizeSafe(-cameraToWorld.GetAxisZ());
    out.cullingMask = camera.GetCullingMask();
    out.stereo = false;
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.projectionNear = camera.GetProjectionNear();
    // Shadows never reach past the far plane: far 100 and shadow distance 150 give 100.
    out.shadowDistance = std::min(camera.GetFar(), GetCurrentShadowDistance());
    out.hasShadowCullingSphere = false;
    out.worldToClip[0] = out.worldToClip[1] = camera.GetWorldToClipMatrix();
    float farBase = 0.0f;
    camera.CalculateFrustumPlanes(out.cullingPlanes, camera.GetCullingMatrix(), farBase, false, camera.GetFar());
    out.cullingPlaneCount = 6;
    out.shadowCullData = nullptr;
}
