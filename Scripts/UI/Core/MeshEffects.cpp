/*
 * Rewrites the mesh of the graphic on the same object: shadow copies, outline copies, or positions
 * copied into a texture coordinate. Setters and lifecycle hooks only change state and mark the
 * graphic's vertices dirty; the mesh work itself happens in ModifyMesh. A call with a Mesh is
 * wrapped in a VertexHelper and handed to the VertexHelper form that the derived effect supplies.
 * Shadow and Outline share AppendShadowCopies, which keeps the original triangles last in the list
 * so that they draw over their copies.
 */
#include "Scripts/UI/Core/MeshEffects.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
constexpr int32_t kFullAlpha = 255;
} // namespace

VORTAN_CLASS_BEGIN(BaseMeshEffect, UI::kImage, "TavixEngine.UI", "BaseMeshEffect", kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_IMPLEMENTS(IMeshModifier);
    VORTAN_FIELD(cachedGraphic, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetGraphic, kVortanMethodAttrFamily);
    // ModifyMesh exists for both Mesh and VertexHelper, so the member pointer type is needed to
    // pick the overload. The abstract entry below is the one a concrete effect has to implement.
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(Mesh*), kVortanMethodSlot);
    VORTAN_ABSTRACT_METHOD(ModifyMesh, void(VertexHelper*), kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Shadow, UI::kImage, "TavixEngine.UI", "Shadow", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Effects/Shadow");
    VORTAN_FIELD(shadowColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(shadowOffset, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(multiplyGraphicAlpha, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(GetShadowColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetShadowColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetShadowOffset, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetShadowOffset, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMultiplyGraphicAlpha, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMultiplyGraphicAlpha, kVortanMethodAttrPublic);
    VORTAN_METHOD(AppendShadowCopies, kVortanMethodAttrFamily);
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Outline, UI::kImage, "TavixEngine.UI", "Outline", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Effects/Outline");
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PositionAsUV1, UI::kImage, "TavixEngine.UI", "PositionAsUV1", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Effects/Position As UV1");
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodSlot);
VORTAN_CLASS_END()

// --- BaseMeshEffect ---------------------------------------------------------------------------------
Graphic* BaseMeshEffect::GetGraphic()
{
    // IsAlive rather than a null test, so a cached graphic that has been destroyed is looked up
    // again. The lookup may still find nothing, which is why MarkGraphicDirty tests the result.
    if (!TavixEngine::Object::IsAlive(cachedGraphic))
        cachedGraphic = get_gameObject()->GetComponentOfType<Graphic>();
    return cachedGraphic;
}

void BaseMeshEffect::MarkGraphicDirty()
{
    if (Graphic* graphic = GetGraphic(); TavixEngine::Object::IsAlive(graphic))
        Graphic::MarkVerticesDirtyOf(graphic);
}

void BaseMeshEffect::ModifyMesh(Mesh* mesh)
{
    auto* helper = VortanNew<VertexHelper>(mesh);
    try
    {
        // Goes through the interface so that the derived effect's VertexHelper form runs. The mesh
        // is written only after that returns, so an effect that throws leaves the mesh as it was.
        IMeshModifier::ModifyMeshOf(this, helper);
        helper->WriteToMesh(mesh);
    }
    catch (...)
    {
        // The streams have to be released on this path as well as on the normal one, before the
        // exception travels on.
        helper->ReleaseStreams();
        throw;
    }
    helper->ReleaseStreams();
}

// --- Shadow -----------------------------------------------------------------------------------------
void Shadow::SetShadowColor(Color value)
{
    shadowColor = value;
    MarkGraphicDirty();
}

void Shadow::SetShadowOffset(Vector2 value)
{
    const Vector2 clamped(std::clamp(value.x, -kMaxOffset, kMaxOffset), std::clamp(value.y, -kMaxOffset, kMaxOffset));
    // The comparison uses the clamped value: with 600 stored, a request for 700 clamps to 600 and
    // returns without dirtying the graphic.
    if (clamped == shadowOffset)
        return;
    shadowOffset = clamped;
    MarkGraphicDirty();
}

void Shadow::SetMultiplyGraphicAlpha(bool value)
{
    multiplyGraphicAlpha = value;
    MarkGraphicDirty();
}

void Shadow::AppendShadowCopies(VertexList* verts, Color32 color, int32_t start, int32_t end, float dx, float dy)
{
    // Each vertex in the range adds one entry, so the final size is known and the list grows at
    // most once here.
    const int32_t needed = verts->get_Count() + end - start;
    if (verts->get_Capacity() < needed)
        verts->set_Capacity(needed);
    for (int32_t i = start; i < end; ++i)
    {
        // The vertex is a local copy: it is appended unchanged first, then shifted, recoloured and
        // stored back in slot i. With 6 vertices and the range 0 to 6, slots 0 to 5 end as the
        // shadow and 6 to 11 as the original. The end bound is fixed beforehand, so the appended
        // entries are not visited.
        UIVertex vertex = verts->get_Item(i);
        verts->Add(vertex);
        vertex.position.x += dx;
        vertex.position.y += dy;
        // Scales the shadow's alpha by the vertex's own, so a faded graphic casts a faded shadow.
        // Integer division rounds down: 128 * 200 / 255 gives 100.
        const int32_t alpha = multiplyGraphicAlpha ? (color.a * vertex.color.a) / kFullAlpha : color.a;
        vertex.color = Color32(color.r, color.g, color.b, static_cast<uint8_t>(alpha));
        verts->set_Item(i, vertex);
    }
}

void Shadow::ModifyMesh(VertexHelper* helper)
{
    // OnDisable dirties the graphic, and this early return then leaves the rebuilt mesh without
    // its shadow.
    if (!IsLiveOf(this))
        return;
    auto* verts = UiListPool<UIVertex>::Get();
    helper->ExtractTriangleList(verts);
    AppendShadowCopies(verts, Color::ToColor32(shadowColor), 0, verts->get_Count(), shadowOffset.x, shadowOffset.y);
    // The list holds the original triangles as well as the copies, so the helper is emptied first;
    // otherwise the original would be in the mesh twice.
    helper->Clear();
    helper->LoadTriangleList(verts);
    UiListPool<UIVertex>::Release(verts);
}

// --- Outline ----------------------------------------------------------------------------------------
void Outline::ModifyMesh(VertexHelper* helper)
{
    if (!IsLiveOf(this))
        return;
    auto* verts = UiListPool<UIVertex>::Get();
    helper->ExtractTriangleList(verts);
    const int32_t n = verts->get_Count();
    // Room for four copies plus the original, so the capacity check in AppendShadowCopies never
    // has to grow the list during the passes.
    const int32_t total = n * (kCopies + 1);
    if (verts->get_Capacity() < total)
        verts->set_Capacity(total);
    const float dx = shadowOffset.x;
    const float dy = shadowOffset.y;
    const float offsets[kCopies][2] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
    // Each pass works on the range where the previous pass appended the originals, so every copy
    // starts from unshifted, uncoloured vertices. With n = 6 the passes cover 0 to 6, 6 to 12, 12
    // to 18 and 18 to 24, and the originals finish in slots 24 to 29.
    for (int32_t copy = 0; copy < kCopies; ++copy)
        AppendShadowCopies(verts, Color::ToColor32(shadowColor), copy * n, (copy + 1) * n, offsets[copy][0], offsets[copy][1]);
    helper->Clear();
    helper->LoadTriangleList(verts);
    UiListPool<UIVertex>::Release(verts);
}

// --- PositionAsUV1 ----------------------------------------------------------------------------------
void PositionAsUV1::ModifyMesh(VertexHelper* helper)
{
    UIVertex vertex;
    for (int32_t i = 0; i < helper->GetVertexCount(); ++i)
    {
        // Reading the whole vertex before writing it back keeps its other attributes; z is dropped
        // because the target coordinate has two components.
        helper->ReadVertex(vertex, i);
        vertex.uv1 = Vector2(vertex.position.x, vertex.position.y);
        helper->WriteVertex(vertex, i);
    }
}
