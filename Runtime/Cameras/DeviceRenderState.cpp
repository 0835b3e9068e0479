/*
 * Copies device, camera and shader state into a record and puts it back later. The camera and the
 * target are kept as instance ids, so one destroyed in between is found missing instead of being
 * reached through a dead pointer. Restoring starts with the camera's own setup; target, viewport,
 * scissor and matrices come after it so that the saved values win. The clip planes follow the
 * matrices because they are derived from the view-projection matrix.
 */
#include "Runtime/Cameras/DeviceRenderState.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
FastPropertyName SavedTextureName(int index)
{
    static const FastPropertyName names[] = {ShaderPropertyID("_CameraDepthTexture"), ShaderPropertyID("_CameraDepthNormalsTexture")};
    return names[index];
}
// Must equal the number of names in SavedTextureName, which does not check its index.
constexpr int kSavedTextureCount = 2;
} // namespace

void UpdateCameraClipPlanes(GfxDevice& device)
{
    // Here -2 means not looked up yet and -1 not found, so the name is searched for once. The six
    // planes go to consecutive indices from this one on.
    static int first = -2;
    if (first == -2)
    {
        first = -1;
        FindBuiltinVector("tavix_CameraWorldClipPlanes0", &first);
    }
    if (first < 0)
        return;
    Plane planes[6];
    ExtractProjectionPlanes(device.GetBuiltinMatrix(kBuiltinMatrixViewProjection), planes);
    for (int i = 0; i < 6; ++i)
        device.SetBuiltinVector(first + i, Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

void SaveDeviceRenderState(DeviceRenderState& state, const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.scissorRect = device.GetScissorRect();
    state.scissorEnabled = device.IsScissorEnabled();
    const CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    state.currentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    state.activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    state.sRGBWrite = device.GetSRGBWrite();
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
    // Drops textures left from an earlier save into the same record.
    state.textures.Clear(true);
    for (int i = 0; i < kSavedTextureCount; ++i)
        state.textures.CopyTextureFrom(SavedTextureName(i), passContext.properties);
}

void RestoreDeviceRenderState(const DeviceRenderState& state, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // An id of 0, a destroyed camera or an id that now names another type all give null; the
    // registry's current camera is then left as it is.
    Camera* camera = state.currentCamera != 0 ? dynamic_cast<Camera*>(FindRegisteredObject(state.currentCamera)) : nullptr;
    if (camera != nullptr)
    {
        if (CameraRegistry* registry = GetCameraRegistry())
            registry->SetCurrentCamera(camera);
        camera->ReapplyRenderSetup(passContext);
    }
    RenderTexture* target =
        state.activeRenderTexture != 0 ? dynamic_cast<RenderTexture*>(FindRegisteredObject(state.activeRenderTexture)) : nullptr;
    // Activation is told to leave the viewport alone, since the saved one is set just below.
    RenderTexture::SetActive(target, 0, -1, 0, kActivateNoViewport);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    if (state.scissorEnabled)
        device.SetScissorRect(state.scissorRect);
    else
        device.DisableScissor();
    device.SetProjectionMatrix(state.projection);
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    UpdateCameraClipPlanes(device);
    for (int i = 0; i < kSavedTextureCount; ++i)
        passContext.properties.CopyTextureFrom(SavedTextureName(i), state.textures);
}
