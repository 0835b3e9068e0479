#pragma once

// What an explicit camera render saves before it starts and puts back after it ends, so that a render
// made from inside another one (a script in a pre-render handler, a probe update) leaves the outer
// render's device state, current camera and depth textures as they were.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class GfxDevice;
struct ShaderPassContext;

struct DeviceRenderState
{
    DeviceRenderState() : textures(MemoryLabel::TempAlloc) {}
    DeviceRenderState(const DeviceRenderState&) = delete;
    DeviceRenderState& operator=(const DeviceRenderState&) = delete;

    RectInt viewport;
    RectInt scissorRect;
    int32_t currentCamera = 0;       // instance id, 0 for none
    int32_t activeRenderTexture = 0; // instance id, 0 for the back buffer
    bool sRGBWrite = false;
    bool scissorEnabled = false;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    // "_CameraDepthTexture" and "_CameraDepthNormalsTexture" with their companion vectors, each only
    // when the pass context has it.
    ShaderPropertySheet textures;
};

void SaveDeviceRenderState(DeviceRenderState& state, const ShaderPassContext& passContext);
// The saved camera (when it still exists) becomes current with its own render set-up again; then the
// target, sRGB write, viewport, scissor, matrices, the camera clip planes and the two textures.
void RestoreDeviceRenderState(const DeviceRenderState& state, ShaderPassContext& passContext);

// The six world-space clip planes of the device's view-projection, as the camera's built-in values.
void UpdateCameraClipPlanes(GfxDevice& device);
