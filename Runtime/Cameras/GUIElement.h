#pragma once

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"

struct ShaderPassContext;

// The base of the legacy screen-space GUI elements: the transform's position is a normalised screen
// position, its scale a normalised size. An enabled element queues itself into the GUI element set
// (GUIElementSet.h); the GUI layer of each camera draws the set's elements. Main thread.
class GUIElement : public Behaviour
{
    TAVIX_DECLARE_OBJECT(GUIElement, Behaviour)

public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Draws the element into the camera's pixel rectangle (the device viewport).
    virtual void RenderGUIElement(const Rectf& cameraPixelRect, ShaderPassContext& context) = 0;
    // The element's pixel rectangle, relative to the camera rectangle's origin, y upward.
    virtual Rectf GetScreenRect(const Rectf& cameraPixelRect) = 0;

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;
};
