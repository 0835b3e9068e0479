#pragma once

#include <cstdint>

#include "Scripts/UI/Core/Graphic.h"

namespace TavixEngine::UI
{
// The base of the components that rewrite their graphic's mesh after the graphic built it.
class BaseMeshEffect : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(BaseMeshEffect, EventSystems::UiBehaviourBase)

public:
    BaseMeshEffect() {}

    Graphic* GetGraphic();
    // The legacy form: the mesh goes through a temporary builder, released whatever happens.
    void ModifyMesh(Mesh* mesh);

    void OnEnable() { MarkGraphicDirty(); }
    void OnDisable() { MarkGraphicDirty(); }
    void OnDidApplyAnimationProperties() { MarkGraphicDirty(); }

    Graphic* cachedGraphic = nullptr;

protected:
    void MarkGraphicDirty();
};

// A recoloured, offset copy of the mesh drawn under it.
class Shadow : public BaseMeshEffect
{
    VORTAN_CLASS(Shadow, BaseMeshEffect)

public:
    using VertexList = System::Collections::Generic::List<UIVertex>;

    static constexpr float kMaxOffset = 600.0f;

    Shadow() {}

    Color GetShadowColor() { return shadowColor; }
    void SetShadowColor(Color value);
    Vector2 GetShadowOffset() { return shadowOffset; }
    void SetShadowOffset(Vector2 value);
    bool GetMultiplyGraphicAlpha() { return multiplyGraphicAlpha; }
    void SetMultiplyGraphicAlpha(bool value);

    // Turns [start, end) into shadow copies moved by (dx, dy) and appends the unshadowed vertices.
    void AppendShadowCopies(VertexList* verts, Color32 color, int32_t start, int32_t end, float dx, float dy);
    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VertexHelper* helper);

    Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 shadowOffset{1.0f, -1.0f};
    bool multiplyGraphicAlpha = true;
};

// Four shadow copies, one towards each diagonal.
class Outline : public Shadow
{
    VORTAN_CLASS(Outline, Shadow)

public:
    static constexpr int32_t kCopies = 4;

    Outline() {}

    using Shadow::ModifyMesh;
    void ModifyMesh(VertexHelper* helper);
};

// Copies each vertex's position into its second texture coordinate.
class PositionAsUV1 : public BaseMeshEffect
{
    VORTAN_CLASS(PositionAsUV1, BaseMeshEffect)

public:
    PositionAsUV1() {}

    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(VertexHelper* helper);
};
} // namespace TavixEngine::UI
