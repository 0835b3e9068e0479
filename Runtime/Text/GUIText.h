#pragma once

#include "Runtime/Cameras/GUIElement.h"

namespace TextRenderingPrivate
{
// A legacy screen-space text. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class GUIText : public GUIElement
{
    TAVIX_DECLARE_OBJECT(GUIText, GUIElement)

public:
    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
};
} // namespace TextRenderingPrivate
