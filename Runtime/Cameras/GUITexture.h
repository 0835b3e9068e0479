#pragma once

#include <cstdint>

#include "Runtime/Cameras/GUIElement.h"
#include "Runtime/Foundation/Math/Color.h"

// A legacy screen-space image. Registered with its ClassID and base only: its fields and behaviour arrive
// with its subsystem.
class GUITexture : public GUIElement
{
    TAVIX_DECLARE_OBJECT(GUITexture, GUIElement)

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    // The tint (half grey leaves the image as it is) and the image, as an instance id.
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    int32_t GetTextureID() const { return m_Texture; }
    void SetTextureID(int32_t texture) { m_Texture = texture; }

private:
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    int32_t m_Texture = 0;
};
