#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"

namespace TavixEngine
{
// One vertex of the UI meshes, exchanged with the engine's text generator and canvas renderer as a
// 60-byte record. Producers copy simpleVertex and overwrite what they need.
struct UIVertex
{
    VORTAN_STRUCT(UIVertex)

    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    static Color32 defaultColor;   // opaque white
    static Vector4 defaultTangent; // (1, 0, 0, -1)
    static UIVertex simpleVertex;  // at the origin, facing (0, 0, -1), defaultColor, defaultTangent
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is exchanged as 60 bytes");
static_assert(offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 && offsetof(UIVertex, tangent) == 44,
              "UIVertex fields in the engine's order");
} // namespace TavixEngine
