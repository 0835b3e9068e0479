/*
 * Registers the CanvasRenderer script type and passes its calls on to the engine's bindings,
 * keeping no renderer state of its own. Colours and rectangles cross as engine records with the
 * same bytes, while materials, textures and meshes cross as plain pointers. Material slots have an
 * order of use: the count is set first, then the slots are filled, as SetMaterialAndTexture does.
 * The static stream helpers need no renderer and work only on the lists they are given.
 */
#include "Scripts/EngineApi/CanvasRenderer.h"

#include <algorithm>
#include <bit>

#include "Runtime/Vortan/InternalCalls/CanvasBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Texture.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::CanvasRenderer, kImage, "TavixEngine", "CanvasRenderer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(SetColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetColor, kVortanMethodAttrPublic);
    VORTAN_METHOD(EnableRectClipping, kVortanMethodAttrPublic);
    VORTAN_METHOD(DisableRectClipping, kVortanMethodAttrPublic);
    VORTAN_METHOD(set_hasPopInstruction, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_materialCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_materialCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetMaterial, kVortanMethodAttrPublic);
    // Scripts see this as a second overload of SetMaterial, told apart by its parameters; the
    // longer name exists only in C++.
    VORTAN_METHOD_NAMED(SetMaterialAndTexture, "SetMaterial", kVortanMethodAttrPublic);
    VORTAN_METHOD(set_popMaterialCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetPopMaterial, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAlphaTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMesh, kVortanMethodAttrPublic);
    VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_cull, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_cull, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_absoluteDepth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_hasMoved, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SplitUIVertexStreams, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddUIVertexStream, kVortanMethodAttrPublic);
    VORTAN_METHOD(CreateUIVertexStream, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void CanvasRenderer::SetColor(Color color)
{
    // The bits are copied, not converted, so channels outside 0..1 reach the engine unclamped.
    // bit_cast refuses to compile if the two types ever differ in size.
    ColorRGBAf record = std::bit_cast<ColorRGBAf>(color);
    VortanCallInternal<CanvasRenderer_INTERNAL_CALL_SetColor>(this, record);
}

Color CanvasRenderer::GetColor()
{
    ColorRGBAf record;
    // The binding delivers the colour through its second argument, so record has no meaning until
    // this call has returned.
    VortanCallInternal<CanvasRenderer_INTERNAL_CALL_GetColor>(this, record);
    return std::bit_cast<Color>(record);
}

void CanvasRenderer::EnableRectClipping(Rect rect)
{
    // The fields must stand in the same order in Rect and Rectf: bit_cast catches a difference in
    // size but not two swapped fields.
    Rectf record = std::bit_cast<Rectf>(rect);
    VortanCallInternal<CanvasRenderer_INTERNAL_CALL_EnableRectClipping>(this, record);
}

void CanvasRenderer::DisableRectClipping() { VortanCallInternal<CanvasRenderer_DisableRectClipping>(this); }
void CanvasRenderer::set_hasPopInstruction(bool value) { VortanCallInternal<CanvasRenderer_set_hasPopInstruction>(this, value); }
int32_t CanvasRenderer::get_materialCount() { return VortanCallInternal<CanvasRenderer_get_materialCount>(this); }
void CanvasRenderer::set_materialCount(int32_t value) { VortanCallInternal<CanvasRenderer_set_materialCount>(this, value); }
// The index goes through unchecked, and the slot count is not raised to fit it; callers set the
// count beforehand.
void CanvasRenderer::SetMaterial(Material* material, int32_t index) { VortanCallInternal<CanvasRenderer_SetMaterial>(this, material, index); }

void CanvasRenderer::SetMaterialAndTexture(Material* material, Texture* texture)
{
    // Raises the count to 1 when it is 0 and otherwise writes back the same number: with 3 slots
    // it stays 3, and slots 1 and 2 are not touched by this method. It has to come before
    // SetMaterial so that slot 0 exists.
    set_materialCount(std::max(1, get_materialCount()));
    SetMaterial(material, 0);
    SetTexture(texture);
}

void CanvasRenderer::set_popMaterialCount(int32_t value) { VortanCallInternal<CanvasRenderer_set_popMaterialCount>(this, value); }
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    // Pop materials have their own count, set through set_popMaterialCount; set_materialCount is a
    // separate call to the engine and does not stand in for it.
    VortanCallInternal<CanvasRenderer_SetPopMaterial>(this, material, index);
}
void CanvasRenderer::SetTexture(Texture* texture) { VortanCallInternal<CanvasRenderer_SetTexture>(this, texture); }
void CanvasRenderer::SetAlphaTexture(Texture* texture) { VortanCallInternal<CanvasRenderer_SetAlphaTexture>(this, texture); }
void CanvasRenderer::SetMesh(Mesh* mesh) { VortanCallInternal<CanvasRenderer_SetMesh>(this, mesh); }
void CanvasRenderer::Clear() { VortanCallInternal<CanvasRenderer_Clear>(this); }
bool CanvasRenderer::get_cull() { return VortanCallInternal<CanvasRenderer_get_cull>(this); }
void CanvasRenderer::set_cull(bool value) { VortanCallInternal<CanvasRenderer_set_cull>(this, value); }
int32_t CanvasRenderer::get_absoluteDepth() { return VortanCallInternal<CanvasRenderer_get_absoluteDepth>(this); }
bool CanvasRenderer::get_hasMoved() { return VortanCallInternal<CanvasRenderer_get_hasMoved>(this); }

void CanvasRenderer::SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                          List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents, List<int32_t>* indices)
{
    // The split takes two engine calls over the same verts: this one fills the component lists,
    // the next one fills indices. The caller must not change verts in between, or the two results
    // no longer belong together.
    AddUIVertexStream(verts, positions, colors, uv0S, uv1S, normals, tangents);
    VortanCallInternal<CanvasRenderer_SplitIndiciesStreamsInternal>(verts, indices);
}

void CanvasRenderer::AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                       List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents)
{
    // Despite the method's name, this runs the split: verts is the input and the six component
    // lists are the output. Use SplitUIVertexStreams when the indices are needed too.
    VortanCallInternal<CanvasRenderer_SplitUIVertexStreamsInternal>(verts, positions, colors, uv0S, uv1S, normals, tangents);
}

void CanvasRenderer::CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                          List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents, List<int32_t>* indices)
{
    // The reverse direction: the component lists and indices are the input and verts is the
    // output, although verts is still the first argument.
    VortanCallInternal<CanvasRenderer_CreateUIVertexStreamInternal>(verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
}
