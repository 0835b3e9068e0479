#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The device's immediate-mode state: the attributes the next ImmediateVertex takes. Vertex
// accumulation and drawing arrive with immediate-mode drawing.
struct ImmediateModeState
{
    static constexpr int kTexCoordUnits = 4;

    // Position and normal 0, colour opaque white, every texture coordinate 0.
    void ResetVertexAttributes()
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        normal = Vector3f(0.0f, 0.0f, 0.0f);
        color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (Vector3f& texCoord : texCoords)
            texCoord = Vector3f(0.0f, 0.0f, 0.0f);
    }

    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3f texCoords[kTexCoordUnits] = {};
};
