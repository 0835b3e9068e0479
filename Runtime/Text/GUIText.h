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

    // The text's drawing and its rectangle arrive with the text subsystem: until then it draws
    // nothing and covers no pixel.
    void RenderGUIElement(const Rectf& /*cameraPixelRect*/, ShaderPassContext& /*context*/) override {}
    Rectf GetScreenRect(const Rectf& /*cameraPixelRect*/) override { return Rectf(0.0f, 0.0f, 0.0f, 0.0f); }

    // The material the text draws with, as an instance id (0: the font's own).
    int32_t GetMaterialID() const { return m_Material; }
    void SetMaterialID(int32_t material) { m_Material = material; }

private:
    int32_t m_Material = 0;
};
} // namespace TextRenderingPrivate
