#pragma once

#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// The component that lets a camera draw the legacy GUI elements, and finds the one under a point.
class GUILayer : public Behaviour
{
    VORTAN_CLASS(GUILayer, Behaviour)

public:
    // The element under the screen position (pixels; z ignored), or null.
    GUIElement* HitTest(Vector3 screenPosition);
};
} // namespace TavixEngine
