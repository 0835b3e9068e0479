/*
 * Lets scripts read and change renderers, lights and the scene's fog. A handler that works on a
 * component first resolves its receiver to the native type it needs, which raises if the component
 * is gone, then forwards to the native object and wraps any returned object for the script.
 * Material getters come in two kinds: the plain ones ask for the renderer's own instances, the
 * shared ones return what is assigned. The fog getters have no receiver and read the current
 * render settings on each call. RegisterRendererBindings ties the handlers to their declared
 * calls.
 */
#include "Runtime/Vortan/InternalCalls/RendererBindings.h"

#include "Runtime/Cameras/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"

using namespace BindingReceivers;

namespace
{
// The two modes a script's bool can select. The native setting is an integer and may hold other
// modes, which the getter reports as true.
constexpr int kShadowCastingOff = 0;
constexpr int kShadowCastingOn = 1;

// Resolves the receiver as the Renderer base, so these handlers serve its subclasses too. Calls
// that belong to one subclass ask Receiver for that type directly.
Renderer& RendererOf(ScriptingObject* self)
{
    return Receiver<Renderer>(self);
}

ScriptingArray* NewMaterialArray(size_t length)
{
    // The element class is the script class of Material itself, and each slot is the size of one
    // object reference, because the array holds wrappers and not native materials.
    return ScriptingArrayNew(ScriptingClassForNativeTypeExact(TypeOf<Material>()), sizeof(ScriptingObject*), length);
}

void Renderer_set_enabled_Impl(ScriptingObject* self, bool value) { RendererOf(self).SetEnabled(value); }
// Reading and writing back can lose the mode: a stored mode of 2 reads as true, and setting true
// stores 1.
bool Renderer_get_castShadows_Impl(ScriptingObject* self) { return RendererOf(self).GetCastShadows() != kShadowCastingOff; }

void Renderer_set_castShadows_Impl(ScriptingObject* self, bool value)
{
    RendererOf(self).SetCastShadows(value ? kShadowCastingOn : kShadowCastingOff);
}

bool Renderer_get_receiveShadows_Impl(ScriptingObject* self) { return RendererOf(self).GetReceiveShadows(); }
void Renderer_set_receiveShadows_Impl(ScriptingObject* self, bool value) { RendererOf(self).SetReceiveShadows(value); }

ScriptingObject* Renderer_get_material_Impl(ScriptingObject* self)
{
    // Asks for an instance rather than the assigned material, so a change the script makes to the
    // result affects this renderer and not others sharing the material. Even a plain read can thus
    // create a material.
    return WrapperOf(RendererOf(self).GetMaterialInstance(0));
}

void Renderer_set_material_Impl(ScriptingObject* self, ScriptingObject* material)
{
    Renderer& renderer = RendererOf(self);
    // Slot 0 has to exist before it is assigned. A list that already has entries keeps its length,
    // so with three materials only the first is replaced.
    if (renderer.GetMaterialCount() == 0)
        renderer.SetMaterialCount(1);
    // A null material is not an error: it is stored as an empty reference in slot 0.
    renderer.SetMaterial(PPtr<Material>(NativeOrNull<Material>(material)), 0);
}

ScriptingObject* Renderer_get_sharedMaterial_Impl(ScriptingObject* self)
{
    Renderer& renderer = RendererOf(self);
    // Slot 0 is read only once the list is known to have an entry; an empty list gives the script
    // null.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    // The cast resolves the stored reference to the assigned material. No instance is made, so
    // edits through the result are seen by every renderer using that material.
    return WrapperOf(static_cast<Material*>(renderer.GetMaterial(0)));
}

ScriptingArray* Renderer_get_materials_Impl(ScriptingObject* self)
{
    Renderer& renderer = RendererOf(self);
    const int count = renderer.GetMaterialCount();
    // The count is read once and used for both the array's length and the loop, so the indices
    // stay within the array.
    ScriptingArray* array = NewMaterialArray(static_cast<size_t>(count));
    // Each slot goes through GetMaterialInstance, so one read of this property can create as many
    // materials as the renderer has slots.
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, static_cast<size_t>(i), WrapperOf(renderer.GetMaterialInstance(i)));
    return array;
}

ScriptingArray* Renderer_get_sharedMaterials_Impl(ScriptingObject* self)
{
    Renderer& renderer = RendererOf(self);
    const int count = renderer.GetMaterialCount();
    // Same shape as the getter above, but the entries are the assigned materials, and two slots
    // sharing one material yield that same material twice.
    ScriptingArray* array = NewMaterialArray(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, static_cast<size_t>(i), WrapperOf(static_cast<Material*>(renderer.GetMaterial(i))));
    return array;
}

void Renderer_set_sharedMaterials_Impl(ScriptingObject* self, ScriptingArray* materials)
{
    Renderer& renderer = RendererOf(self);
    // Checked before the list is touched, so a null array leaves the renderer's materials as they
    // were. The receiver is resolved earlier still, so a destroyed renderer raises first.
    if (materials == nullptr)
        RaiseNullException("material array is null");
    const int count = static_cast<int>(ScriptingArrayLength(materials));
    // The resize comes first so that each index written below exists. An array of one entry on a
    // renderer with three materials leaves one slot, and an empty array leaves none, with the loop
    // not running at all.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        renderer.SetMaterial(PPtr<Material>(NativeOrNull<Material>(ScriptingArrayGetRef(materials, static_cast<size_t>(i)))), i);
}

// Reads as a bool in the way castShadows does: a usage other than off or blend still reads as
// true, and writing that true back stores blend.
bool Renderer_get_useLightProbes_Impl(ScriptingObject* self) { return RendererOf(self).GetLightProbeUsage() != kLightProbeUsageOff; }

void Renderer_set_useLightProbes_Impl(ScriptingObject* self, bool value)
{
    RendererOf(self).SetLightProbeUsage(value ? kLightProbeUsageBlendProbes : kLightProbeUsageOff);
}

int32_t Renderer_get_sortingLayerID_Impl(ScriptingObject* self) { return RendererOf(self).GetSortingLayerID(); }
int32_t Renderer_get_sortingOrder_Impl(ScriptingObject* self) { return RendererOf(self).GetSortingOrder(); }

ScriptingObject* SkinnedMeshRenderer_get_sharedMesh_Impl(ScriptingObject* self)
{
    return WrapperOf(Receiver<SkinnedMeshRenderer>(self).GetSharedMesh());
}

void SkinnedMeshRenderer_BakeMesh_Impl(ScriptingObject* self, ScriptingObject* mesh)
{
    // The renderer is resolved on its own line before the mesh, so when both are missing it is the
    // renderer that raises. The mesh is treated as a second receiver because the bake writes into
    // it.
    SkinnedMeshRenderer& renderer = Receiver<SkinnedMeshRenderer>(self);
    renderer.BakeMesh(Receiver<Mesh>(mesh));
}

void LineRenderer_set_numPositions_Impl(ScriptingObject* self, int32_t count) { Receiver<LineRenderer>(self).SetVertexCount(count); }

void LineRenderer_INTERNAL_CALL_SetPosition_Impl(ScriptingObject* self, int32_t index, Vector3f& position)
{
    // The index is passed on unchecked by this layer; the position arrives by reference because
    // the script signature passes the vector that way.
    Receiver<LineRenderer>(self).SetPosition(index, position);
}

void LineRenderer_set_useWorldSpace_Impl(ScriptingObject* self, bool value) { Receiver<LineRenderer>(self).SetUseWorldSpace(value); }
void TrailRenderer_set_time_Impl(ScriptingObject* self, float value) { Receiver<TrailRenderer>(self).SetTime(value); }
void TrailRenderer_set_startWidth_Impl(ScriptingObject* self, float value) { Receiver<TrailRenderer>(self).SetStartWidth(value); }

// The colour is written through the reference the script passed in instead of being returned. If
// the receiver raises, the caller's value is left untouched.
void Light_INTERNAL_get_color_Impl(ScriptingObject* self, ColorRGBAf& value) { value = Receiver<Light>(self).GetColor(); }
void Light_INTERNAL_set_color_Impl(ScriptingObject* self, ColorRGBAf& value) { Receiver<Light>(self).SetColor(value); }
void Light_set_intensity_Impl(ScriptingObject* self, float value) { Receiver<Light>(self).SetIntensity(value); }
float Light_get_intensity_Impl(ScriptingObject* self) { return Receiver<Light>(self).GetIntensity(); }

int32_t RenderSettings_get_fogMode_Impl()
{
    // Looked up on each call and not kept, so the answer follows whichever settings are current.
    // The pointer can be null, and the getter then returns 0.
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_FogMode : 0;
}

float RenderSettings_get_fogDensity_Impl()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_FogDensity : 0.0f;
}

float RenderSettings_get_fogStartDistance_Impl()
{
    const RenderSettings* settings = GetRenderSettings();
    // The start distance is returned whatever the fog mode is; nothing here ties it to a linear
    // mode.
    return settings != nullptr ? settings->m_LinearFogStart : 0.0f;
}

float RenderSettings_get_fogEndDistance_Impl()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_LinearFogEnd : 0.0f;
}
} // namespace

void RegisterRendererBindings()
{
    // The declared call on the left fixes the signature its handler must have, so changing a
    // handler's parameters means changing the declaration in the header as well.
    RegisterInternalCall<Renderer_set_enabled>(&Renderer_set_enabled_Impl);
    RegisterInternalCall<Renderer_get_castShadows>(&Renderer_get_castShadows_Impl);
    RegisterInternalCall<Renderer_set_castShadows>(&Renderer_set_castShadows_Impl);
    RegisterInternalCall<Renderer_get_receiveShadows>(&Renderer_get_receiveShadows_Impl);
    RegisterInternalCall<Renderer_set_receiveShadows>(&Renderer_set_receiveShadows_Impl);
    RegisterInternalCall<Renderer_get_material>(&Renderer_get_material_Impl);
    RegisterInternalCall<Renderer_set_material>(&Renderer_set_material_Impl);
    RegisterInternalCall<Renderer_get_sharedMaterial>(&Renderer_get_sharedMaterial_Impl);
    RegisterInternalCall<Renderer_get_materials>(&Renderer_get_materials_Impl);
    RegisterInternalCall<Renderer_get_sharedMaterials>(&Renderer_get_sharedMaterials_Impl);
    RegisterInternalCall<Renderer_set_sharedMaterials>(&Renderer_set_sharedMaterials_Impl);
    RegisterInternalCall<Renderer_get_useLightProbes>(&Renderer_get_useLightProbes_Impl);
    RegisterInternalCall<Renderer_set_useLightProbes>(&Renderer_set_useLightProbes_Impl);
    RegisterInternalCall<Renderer_get_sortingLayerID>(&Renderer_get_sortingLayerID_Impl);
    RegisterInternalCall<Renderer_get_sortingOrder>(&Renderer_get_sortingOrder_Impl);
    RegisterInternalCall<SkinnedMeshRenderer_get_sharedMesh>(&SkinnedMeshRenderer_get_sharedMesh_Impl);
    RegisterInternalCall<SkinnedMeshRenderer_BakeMesh>(&SkinnedMeshRenderer_BakeMesh_Impl);
    RegisterInternalCall<LineRenderer_set_numPositions>(&LineRenderer_set_numPositions_Impl);
    RegisterInternalCall<LineRenderer_INTERNAL_CALL_SetPosition>(&LineRenderer_INTERNAL_CALL_SetPosition_Impl);
    RegisterInternalCall<LineRenderer_set_useWorldSpace>(&LineRenderer_set_useWorldSpace_Impl);
    RegisterInternalCall<TrailRenderer_set_time>(&TrailRenderer_set_time_Impl);
    RegisterInternalCall<TrailRenderer_set_startWidth>(&TrailRenderer_set_startWidth_Impl);
    RegisterInternalCall<Light_INTERNAL_get_color>(&Light_INTERNAL_get_color_Impl);
    RegisterInternalCall<Light_INTERNAL_set_color>(&Light_INTERNAL_set_color_Impl);
    RegisterInternalCall<Light_set_intensity>(&Light_set_intensity_Impl);
    RegisterInternalCall<Light_get_intensity>(&Light_get_intensity_Impl);
    RegisterInternalCall<RenderSettings_get_fogMode>(&RenderSettings_get_fogMode_Impl);
    RegisterInternalCall<RenderSettings_get_fogDensity>(&RenderSettings_get_fogDensity_Impl);
    RegisterInternalCall<RenderSettings_get_fogStartDistance>(&RenderSettings_get_fogStartDistance_Impl);
    RegisterInternalCall<RenderSettings_get_fogEndDistance>(&RenderSettings_get_fogEndDistance_Impl);
}
