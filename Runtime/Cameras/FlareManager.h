#pragma once

// The scene's lens flares: the slots their owners (lights) fill, the brightness each flare has in each
// camera with a flare layer (faded in and out by the frame time), and the drawing of the visible ones
// after a camera's scene (FlareRendering.cpp). Spread over:
//   FlareManager.cpp    slots, cameras, the brightness update and its visibility jobs
//   FlareRendering.cpp  the element geometry, the geometry jobs and the draw
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Texture;
struct ShaderPassContext;

// One lens flare the flare renderer draws: filled by its owner (a light) each time the owner changes.
struct FlareSlot
{
    ColorRGBAf color;
    // The light's forward direction for a directional flare, else its world position.
    Vector3f position;
    int32_t flare;          // instance id of the flare asset
    uint32_t ignoreLayers;  // layers that do not hide the flare
    int32_t reserved;       // the owner's kind (6: a light)
    float brightness;
    float fadeSpeed;
    bool directional;
    bool active;
};

// One element of a flare asset.
struct FlareElement
{
    int32_t imageIndex;
    float position; // along the flare line: 0 at the light, 1 at the screen centre
    float size;
    ColorRGBAf color;
    uint8_t useLightColor;
    uint8_t rotate;
    uint8_t zoom;
    uint8_t fade;
};

// What the renderer reads of a flare asset: its texture, the texture's layout of images (0-5) and
// the elements (owned by the asset, valid while it lives).
struct FlareAssetData
{
    Texture* texture = nullptr;
    int32_t textureLayout = 0;
    bool useFog = false;
    const FlareElement* elements = nullptr;
    int32_t elementCount = 0;
};

// The flare asset lives with the meshes and renderers, above this layer: its module installs the
// lookup from an instance id to its data. False when the id names no flare asset.
using FlareAssetResolver = bool (*)(int32_t instanceID, FlareAssetData& out);
void SetFlareAssetResolver(FlareAssetResolver resolver);
FlareAssetResolver GetFlareAssetResolver();

// The (left, top)-(right, bottom) of image index of a texture laid out as layout, the vertical
// coordinate measured from the top, before the half-texel inset.
Rectf GetFlareImageRect(int32_t layout, int32_t index);

// 1 for a flare at this viewport position (z: distance in front of the camera) inside the viewport,
// whose edges are outside, and in front of the camera and of its far plane (a directional flare is
// never beyond it); else 0. Occlusion is not tested yet.
float FlareTargetVisibility(const Vector3f& viewport, bool directional, float farClip);

// Created on first use; main thread only (the visibility jobs write only their own flares' camera
// brightness).
class FlareManager
{
public:
    static constexpr float kDefaultFadeSpeed = 3.0f;

    FlareManager();

    // The first inactive slot, or a new one, made active with brightness 0 in every camera; its index.
    int32_t AddFlare();
    // Marks the slot inactive. A handle outside the slots is refused (logged) and nothing is touched.
    void RemoveFlare(int32_t index);
    FlareSlot& GetSlot(int32_t index) { return m_Slots[static_cast<size_t>(index)]; }
    // Null for a handle outside the slots.
    FlareSlot* FindSlot(int32_t index) { return IsValidSlot(index) ? &m_Slots[static_cast<size_t>(index)] : nullptr; }
    bool IsValidSlot(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_Slots.size(); }
    void SetActive(int32_t index, bool active);
    size_t GetSlotCount() const { return m_Slots.size(); }

    // A camera whose flare layer is enabled: one brightness of 0 per slot (an existing array is
    // cleared and refilled). RemoveCamera forgets it.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // The camera's brightness of a slot (0..1), or -1 when the camera or the slot is unknown.
    float GetCameraBrightness(const Camera& camera, int32_t index) const;

    // For the current camera: each active flare fades towards visible (inside the viewport, in front
    // of the far plane or directional) or invisible, by its fade speed times the frame time while
    // playing (fading out at half speed).
    void UpdateBrightness();
    // UpdateBrightness, then the flares with some brightness whose asset and texture resolve, drawn
    // in view space with the lens-flare material under the render's pass state.
    void RenderFlares(const Matrix4x4f& worldToCamera, ShaderPassContext& passContext);

private:
    dynamic_array<FlareSlot> m_Slots;
    // Keyed by the camera's instance id (a destroyed camera's address can be reused): one brightness
    // per slot.
    std::map<int32_t, dynamic_array<float>> m_Cameras;
};

FlareManager& GetFlareManager();
// Frees the manager (engine clean-up); the next GetFlareManager makes a new one.
void DestroyFlareManager();
