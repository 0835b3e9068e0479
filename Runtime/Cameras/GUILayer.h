#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class GUIElement;
struct ShaderPassContext;

// Lets the camera of its game object draw the legacy GUI elements after the scene and answer which
// element lies under a screen point. Its class owns the global GUI element set. Main thread.
class GUILayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(GUILayer, Behaviour)

public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void InitializeClass();
    static void CleanupClass();

    // The topmost element under the screen point (pixels, y upward) of this layer's camera, or null.
    GUIElement* HitTest(const Vector3f& screenPosition);
};

// Draws the registered elements whose layer is in cullingMask, lowest local z first, into the
// camera's pixel rectangle, after applying the queued registrations.
void RenderGUILayer(GUILayer* layer, uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraPixelRect);
