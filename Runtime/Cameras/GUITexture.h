#pragma once

#include "Runtime/Cameras/GUIElement.h"

// A legacy screen-space image. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class GUITexture : public GUIElement
{
    TAVIX_DECLARE_OBJECT(GUITexture, GUIElement)

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
};
