#pragma once

#include <cstdint>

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

    // The material the text draws with, as an instance id (0: the font's own).
    int32_t GetMaterialID() const { return m_Material; }
    void SetMaterialID(int32_t material) { m_Material = material; }

private:
    int32_t m_Material = 0;
};
} // namespace TextRenderingPrivate
