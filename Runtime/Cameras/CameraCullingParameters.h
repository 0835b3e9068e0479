#pragma once

#include <cstdint>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"

class Camera;
struct ShadowCullData;

// What one camera's cull hands to light culling: the camera's place and clip distances, its culling
// planes (left, right, bottom, top, near, far, then any extra) and per-eye view-projections. Camera
// culling fills it; read only while the cull's jobs run.
struct CameraCullingParameters
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f);
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool stereo = false;
    float shadowDistance = 0.0f; // min(far clip, the quality level's shadow distance)
    float projectionNear = 0.3f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool hasShadowCullingSphere = false;
    Sphere shadowCullingSphere = {Vector3f(0.0f, 0.0f, 0.0f), 0.0f};
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    Matrix4x4f worldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // The camera's shadow record, when its cull prepared one.
    const ShadowCullData* shadowCullData = nullptr;
};

// The parameters of a mono camera: position, forward axis, mask, clip distances, the shadow distance,
// its six frustum planes and its world-to-clip matrix. Main thread (the camera's matrices).
void SetupCameraCullingParameters(const Camera& camera, CameraCullingParameters& out);
