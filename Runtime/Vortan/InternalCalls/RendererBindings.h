#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Renderers, lights and the scene's fog from scripts ("TavixEngine.Renderer" and its subclasses,
// "TavixEngine.Light", "TavixEngine.RenderSettings"). A null receiver, or one whose component is
// gone, raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_enabled, "TavixEngine.Renderer::set_enabled(System.Boolean)", void(ScriptingObject* self, bool value))
// True for every shadow-casting mode but off; setting picks mode 1 or 0.
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_castShadows, "TavixEngine.Renderer::get_castShadows()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_castShadows, "TavixEngine.Renderer::set_castShadows(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_receiveShadows, "TavixEngine.Renderer::get_receiveShadows()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_receiveShadows, "TavixEngine.Renderer::set_receiveShadows(System.Boolean)",
                             void(ScriptingObject* self, bool value))
// The renderer's own copy of material 0 (made from the shared one, or new for an empty slot).
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_material, "TavixEngine.Renderer::get_material()", ScriptingObject*(ScriptingObject* self))
// Grows an empty material list to one entry and assigns entry 0.
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_material, "TavixEngine.Renderer::set_material(TavixEngine.Material)",
                             void(ScriptingObject* self, ScriptingObject* material))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_sharedMaterial, "TavixEngine.Renderer::get_sharedMaterial()", ScriptingObject*(ScriptingObject* self))
// A new array, every entry the renderer's own copy.
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_materials, "TavixEngine.Renderer::get_materials()", ScriptingArray*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_sharedMaterials, "TavixEngine.Renderer::get_sharedMaterials()", ScriptingArray*(ScriptingObject* self))
// Resizes the list to the array and assigns every entry, nulls included; a null array raises
// NullReferenceException "material array is null".
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_sharedMaterials, "TavixEngine.Renderer::set_sharedMaterials(TavixEngine.Material[])",
                             void(ScriptingObject* self, ScriptingArray* materials))
// True for every light-probe usage but off; setting picks usage 1 or 0.
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_useLightProbes, "TavixEngine.Renderer::get_useLightProbes()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_set_useLightProbes, "TavixEngine.Renderer::set_useLightProbes(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_sortingLayerID, "TavixEngine.Renderer::get_sortingLayerID()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Renderer_get_sortingOrder, "TavixEngine.Renderer::get_sortingOrder()", int32_t(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(SkinnedMeshRenderer_get_sharedMesh, "TavixEngine.SkinnedMeshRenderer::get_sharedMesh()",
                             ScriptingObject*(ScriptingObject* self))
// The current skinned pose into the mesh; a null mesh raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(SkinnedMeshRenderer_BakeMesh, "TavixEngine.SkinnedMeshRenderer::BakeMesh(TavixEngine.Mesh)",
                             void(ScriptingObject* self, ScriptingObject* mesh))

VORTAN_DECLARE_INTERNAL_CALL(LineRenderer_set_numPositions, "TavixEngine.LineRenderer::set_numPositions(System.Int32)",
                             void(ScriptingObject* self, int32_t count))
VORTAN_DECLARE_INTERNAL_CALL(LineRenderer_INTERNAL_CALL_SetPosition,
                             "TavixEngine.LineRenderer::INTERNAL_CALL_SetPosition(TavixEngine.LineRenderer,System.Int32,TavixEngine.Vector3&)",
                             void(ScriptingObject* self, int32_t index, Vector3f& position))
VORTAN_DECLARE_INTERNAL_CALL(LineRenderer_set_useWorldSpace, "TavixEngine.LineRenderer::set_useWorldSpace(System.Boolean)",
                             void(ScriptingObject* self, bool value))
VORTAN_DECLARE_INTERNAL_CALL(TrailRenderer_set_time, "TavixEngine.TrailRenderer::set_time(System.Single)", void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(TrailRenderer_set_startWidth, "TavixEngine.TrailRenderer::set_startWidth(System.Single)",
                             void(ScriptingObject* self, float value))

VORTAN_DECLARE_INTERNAL_CALL(Light_INTERNAL_get_color, "TavixEngine.Light::INTERNAL_get_color(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Light_INTERNAL_set_color, "TavixEngine.Light::INTERNAL_set_color(TavixEngine.Color&)",
                             void(ScriptingObject* self, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Light_set_intensity, "TavixEngine.Light::set_intensity(System.Single)", void(ScriptingObject* self, float value))
VORTAN_DECLARE_INTERNAL_CALL(Light_get_intensity, "TavixEngine.Light::get_intensity()", float(ScriptingObject* self))

// The scene's stored fog settings; zeros while no render settings are loaded.
VORTAN_DECLARE_INTERNAL_CALL(RenderSettings_get_fogMode, "TavixEngine.RenderSettings::get_fogMode()", int32_t())
VORTAN_DECLARE_INTERNAL_CALL(RenderSettings_get_fogDensity, "TavixEngine.RenderSettings::get_fogDensity()", float())
VORTAN_DECLARE_INTERNAL_CALL(RenderSettings_get_fogStartDistance, "TavixEngine.RenderSettings::get_fogStartDistance()", float())
VORTAN_DECLARE_INTERNAL_CALL(RenderSettings_get_fogEndDistance, "TavixEngine.RenderSettings::get_fogEndDistance()", float())
