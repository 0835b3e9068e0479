#pragma once

#include <cstdint>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector2.h"

namespace Support
{
// Zooms a camera with two fingers: every frame in which both move faster than the minimum changes the
// field of view (or the orthographic size) by one step, out when they close in, in otherwise.
class PinchZoomCamera : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PinchZoomCamera, TavixEngine::VortanBehaviour)

public:
    // The zoom's bounds, for both kinds of camera.
    static constexpr float kMinZoom = 15.0f;
    static constexpr float kMaxZoom = 90.0f;
    // separationChange + pinchThreshold at or below this is a closing pinch.
    static constexpr float kClosingLimit = 1.0f;
    static constexpr int32_t kGestureTouches = 2;

    void Update() { Step(TavixEngine::Input::get_touches()); }
    // The frame's rule over the frame's touches.
    void Step(System::ArrayOf<TavixEngine::Touch>* touches);

    bool orthographic = false;
    int32_t zoomStep = 4;
    TavixEngine::Camera* targetCamera = nullptr;
    float minFingerSpeed = 5.0f;
    float pinchThreshold = 5.0f;
    float separationChange = 0.0f;
    TavixEngine::Vector2 previousSeparation = TavixEngine::Vector2(0.0f, 0.0f);
    TavixEngine::Vector2 currentSeparation = TavixEngine::Vector2(0.0f, 0.0f);
    float finger0Speed = 0.0f;
    float finger1Speed = 0.0f;
};
} // namespace Support
