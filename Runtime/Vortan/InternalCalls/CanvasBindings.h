#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The UI canvas from scripts: "TavixEngine.Canvas", "TavixEngine.CanvasGroup", "TavixEngine.CanvasRenderer"
// and "TavixEngine.RectTransformUtility". A null receiver, or one whose component is gone, raises
// NullReferenceException with an empty message; engine-object arguments that are gone arrive as null.

// --- RectTransformUtility (static) ---
// False for a null rectangle; a null camera tests in screen space.
VORTAN_DECLARE_INTERNAL_CALL(RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint,
                             "TavixEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(TavixEngine.RectTransform,"
                             "TavixEngine.Vector2&,TavixEngine.Camera)",
                             bool(ScriptingObject* rect, Vector2f& screenPoint, ScriptingObject* camera))
VORTAN_DECLARE_INTERNAL_CALL(RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint,
                             "TavixEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(TavixEngine.Vector2&,TavixEngine.Transform,"
                             "TavixEngine.Canvas,TavixEngine.Vector2&)",
                             void(Vector2f& point, ScriptingObject* elementTransform, ScriptingObject* canvas, Vector2f& output))
VORTAN_DECLARE_INTERNAL_CALL(RectTransformUtility_INTERNAL_CALL_PixelAdjustRect,
                             "TavixEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(TavixEngine.RectTransform,TavixEngine.Canvas,"
                             "TavixEngine.Rect&)",
                             void(ScriptingObject* rectTransform, ScriptingObject* canvas, Rectf& output))

// --- CanvasGroup ---
VORTAN_DECLARE_INTERNAL_CALL(CanvasGroup_get_alpha, "TavixEngine.CanvasGroup::get_alpha()", float(ScriptingObject* self))
// Clamped to 0..1; an unchanged value does nothing.
VORTAN_DECLARE_INTERNAL_CALL(CanvasGroup_set_alpha, "TavixEngine.CanvasGroup::set_alpha(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(CanvasGroup_get_interactable, "TavixEngine.CanvasGroup::get_interactable()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasGroup_get_blocksRaycasts, "TavixEngine.CanvasGroup::get_blocksRaycasts()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasGroup_get_ignoreParentGroups, "TavixEngine.CanvasGroup::get_ignoreParentGroups()",
                             bool(ScriptingObject* self))

// --- CanvasRenderer ---
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_INTERNAL_CALL_SetColor,
                             "TavixEngine.CanvasRenderer::INTERNAL_CALL_SetColor(TavixEngine.CanvasRenderer,TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& color))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_INTERNAL_CALL_GetColor,
                             "TavixEngine.CanvasRenderer::INTERNAL_CALL_GetColor(TavixEngine.CanvasRenderer,TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& color))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_INTERNAL_CALL_EnableRectClipping,
                             "TavixEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(TavixEngine.CanvasRenderer,TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& rect))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_DisableRectClipping, "TavixEngine.CanvasRenderer::DisableRectClipping()",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_set_hasPopInstruction, "TavixEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_get_materialCount, "TavixEngine.CanvasRenderer::get_materialCount()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_set_materialCount, "TavixEngine.CanvasRenderer::set_materialCount(System.Int32)",
                             void(ScriptingObject* self, int32_t count))
// An index not below the count logs "Failed setting material. Index is out of bounds." and changes nothing.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SetMaterial, "TavixEngine.CanvasRenderer::SetMaterial(TavixEngine.Material,System.Int32)",
                             void(ScriptingObject* self, ScriptingObject* material, int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_set_popMaterialCount, "TavixEngine.CanvasRenderer::set_popMaterialCount(System.Int32)",
                             void(ScriptingObject* self, int32_t count))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SetPopMaterial,
                             "TavixEngine.CanvasRenderer::SetPopMaterial(TavixEngine.Material,System.Int32)",
                             void(ScriptingObject* self, ScriptingObject* material, int32_t index))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SetTexture, "TavixEngine.CanvasRenderer::SetTexture(TavixEngine.Texture)",
                             void(ScriptingObject* self, ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SetAlphaTexture, "TavixEngine.CanvasRenderer::SetAlphaTexture(TavixEngine.Texture)",
                             void(ScriptingObject* self, ScriptingObject* texture))
// Null clears the geometry.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SetMesh, "TavixEngine.CanvasRenderer::SetMesh(TavixEngine.Mesh)",
                             void(ScriptingObject* self, ScriptingObject* mesh))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_Clear, "TavixEngine.CanvasRenderer::Clear()", void(ScriptingObject* self))
// The component lists of a list of UI vertices, filled in place (positions, normals, colours, uv0, uv1,
// tangents); the lists' element types are trusted.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SplitUIVertexStreamsInternal,
                             "TavixEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,"
                             "System.Object,System.Object,System.Object,System.Object)",
                             void(ScriptingObject* vertices, ScriptingObject* positions, ScriptingObject* colors, ScriptingObject* uv0S,
                                  ScriptingObject* uv1S, ScriptingObject* normals, ScriptingObject* tangents))
// 0, 1, ..., n - 1 for a list of n vertices.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_SplitIndiciesStreamsInternal,
                             "TavixEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)",
                             void(ScriptingObject* vertices, ScriptingObject* indices))
// One vertex per index, assembled from the component lists; an index outside a list raises
// ArgumentOutOfRangeException before the vertex list changes.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_CreateUIVertexStreamInternal,
                             "TavixEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,"
                             "System.Object,System.Object,System.Object,System.Object,System.Object)",
                             void(ScriptingObject* vertices, ScriptingObject* positions, ScriptingObject* colors, ScriptingObject* uv0S,
                                  ScriptingObject* uv1S, ScriptingObject* normals, ScriptingObject* tangents, ScriptingObject* indices))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_get_cull, "TavixEngine.CanvasRenderer::get_cull()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_set_cull, "TavixEngine.CanvasRenderer::set_cull(System.Boolean)",
                             void(ScriptingObject* self, bool value))
// -1 while no canvas draws the renderer.
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_get_absoluteDepth, "TavixEngine.CanvasRenderer::get_absoluteDepth()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(CanvasRenderer_get_hasMoved, "TavixEngine.CanvasRenderer::get_hasMoved()", bool(ScriptingObject* self))

// --- Canvas ---
// Values of the root canvas of the receiver's chain unless said otherwise.
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_renderMode, "TavixEngine.Canvas::get_renderMode()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_isRootCanvas, "TavixEngine.Canvas::get_isRootCanvas()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_worldCamera, "TavixEngine.Canvas::get_worldCamera()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_scaleFactor, "TavixEngine.Canvas::get_scaleFactor()", float(ScriptingObject* self))
// Values below 0.0001 become 0.0001.
VORTAN_DECLARE_INTERNAL_CALL(Canvas_set_scaleFactor, "TavixEngine.Canvas::set_scaleFactor(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_referencePixelsPerUnit, "TavixEngine.Canvas::get_referencePixelsPerUnit()",
                             float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_set_referencePixelsPerUnit, "TavixEngine.Canvas::set_referencePixelsPerUnit(System.Single)",
                             void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_pixelPerfect, "TavixEngine.Canvas::get_pixelPerfect()", bool(ScriptingObject* self))
// The position in the canvas list (its length when absent).
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_renderOrder, "TavixEngine.Canvas::get_renderOrder()", int32_t(ScriptingObject* self))
// The receiver's own flag; the setter does nothing on a root canvas.
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_overrideSorting, "TavixEngine.Canvas::get_overrideSorting()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_set_overrideSorting, "TavixEngine.Canvas::set_overrideSorting(System.Boolean)",
                             void(ScriptingObject* self, bool value))
// Of the sorting owner; the setter keeps the low 16 bits as a signed value.
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_sortingOrder, "TavixEngine.Canvas::get_sortingOrder()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_set_sortingOrder, "TavixEngine.Canvas::set_sortingOrder(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_targetDisplay, "TavixEngine.Canvas::get_targetDisplay()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_sortingLayerID, "TavixEngine.Canvas::get_sortingLayerID()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_set_sortingLayerID, "TavixEngine.Canvas::set_sortingLayerID(System.Int32)",
                             void(ScriptingObject* self, int32_t value))
VORTAN_DECLARE_INTERNAL_CALL(Canvas_get_rootCanvas, "TavixEngine.Canvas::get_rootCanvas()", ScriptingObject*(ScriptingObject* self))
// The UI module's default materials ("UI/Default", "UI/DefaultETC1"); null when the shader is missing.
VORTAN_DECLARE_INTERNAL_CALL(Canvas_GetDefaultCanvasMaterial, "TavixEngine.Canvas::GetDefaultCanvasMaterial()", ScriptingObject*())
VORTAN_DECLARE_INTERNAL_CALL(Canvas_GetETC1SupportedCanvasMaterial, "TavixEngine.Canvas::GetETC1SupportedCanvasMaterial()",
                             ScriptingObject*())
