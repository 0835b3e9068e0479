/*
 * Registers the UI vertex record with the script runtime and defines its shared defaults, which
 * are constant-initialised and so ready before any dynamic initialiser runs.
 */
#include "Scripts/EngineApi/UIVertex.h"

#include "Scripts/EngineApi/EngineApi.h"

using TavixEngine::UIVertex;

VORTAN_CLASS_BEGIN(TavixEngine::UIVertex, TavixEngine::kImage, "TavixEngine", "UIVertex",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(position, kVortanFieldAttrPublic);
    VORTAN_FIELD(normal, kVortanFieldAttrPublic);
    VORTAN_FIELD(color, kVortanFieldAttrPublic);
    // Color's 4 bytes start at 24, so uv0 sits at 28, uv1 at 36, and tangent's 16 bytes from 44
    // end the record at 60.
    VORTAN_FIELD(uv0, kVortanFieldAttrPublic);
    VORTAN_FIELD(uv1, kVortanFieldAttrPublic);
    VORTAN_FIELD(tangent, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(defaultColor, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(defaultTangent, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(simpleVertex, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

// Constant-initialised in the static constructor's order: the colour, the tangent, then the vertex
// built from them.
constinit TavixEngine::Color32 UIVertex::defaultColor{255, 255, 255, 255};
constinit TavixEngine::Vector4 UIVertex::defaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
// The colour and tangent are spelled out again because a constant initialiser can't read the
// mutable statics above; a changed default must be edited in both places.
constinit UIVertex UIVertex::simpleVertex{
    TavixEngine::Vector3(0.0f, 0.0f, 0.0f), TavixEngine::Vector3(0.0f, 0.0f, -1.0f),
    TavixEngine::Color32(255, 255, 255, 255), TavixEngine::Vector2(0.0f, 0.0f),
    TavixEngine::Vector2(0.0f, 0.0f), TavixEngine::Vector4(1.0f, 0.0f, 0.0f, -1.0f)};
