#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A rectangle: x, y, width, height, as the engine's Rectf. Script fields of this type are moved as these bytes.
struct Rect
{
    VORTAN_STRUCT(Rect)

    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;
};
static_assert(sizeof(Rect) == 16, "Rect is stored as 16 bytes");
} // namespace TavixEngine
