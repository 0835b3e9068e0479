/*
 * Registers the renderer components, Light, ParticleSystem and the static settings classes with
 * the script runtime, then defines their methods as thin engine calls. Each method defined here
 * makes one engine call and keeps no state on the script side, so a getter asks the engine afresh
 * every time. Component methods pass this as the first argument; the settings methods are static
 * and pass no object. Positions and colours change type at this boundary, while numbers, flags and
 * object references go through unchanged. Range and null checks are not made here, so bad
 * arguments reach the engine as given.
 */
#include "Scripts/EngineApi/Rendering/Renderer.h"

#include <bit>

#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/InternalCalls/ParticleBindings.h"
#include "Runtime/Vortan/InternalCalls/RendererBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"

using namespace TavixEngine;

namespace
{
// Shared by the getter and the setter, so both halves of the property carry the same message.
constexpr const char* kCastShadowsObsolete = "Property castShadows has been deprecated. Use shadowCastingMode instead.";
constexpr const char* kUseLightProbesObsolete = "useLightProbes property is deprecated. Use lightProbeUsage instead.";
// Used on the method alone; SetVertexCount is a plain method, not a property accessor.
constexpr const char* kSetVertexCountObsolete = "SetVertexCount has been deprecated. Please use the numPositions property instead.";
} // namespace

// Accessors are registered one by one under their get_ and set_ names with the special-name flag,
// which marks them as halves of a property. A property may have just one half here: enabled has
// only a setter, sortingOrder only a getter.
VORTAN_CLASS_BEGIN(TavixEngine::Renderer, kImage, "TavixEngine", "Renderer", kVortanTypeAttrPublic)
    VORTAN_METHOD(set_enabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_castShadows, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_castShadows, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // The attribute is metadata attached to a method registered above. It marks the accessor as
    // obsolete for scripts and leaves the call itself working as before.
    VORTAN_METHOD_ATTRIBUTE(get_castShadows, System::ObsoleteAttribute, kCastShadowsObsolete);
    VORTAN_METHOD_ATTRIBUTE(set_castShadows, System::ObsoleteAttribute, kCastShadowsObsolete);
    VORTAN_METHOD(get_receiveShadows, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_receiveShadows, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_material, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_material, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sharedMaterial, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_materials, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sharedMaterials, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_sharedMaterials, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_useLightProbes, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_useLightProbes, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Both accessors are marked, so reading and writing the property are equally flagged as
    // obsolete.
    VORTAN_METHOD_ATTRIBUTE(get_useLightProbes, System::ObsoleteAttribute, kUseLightProbesObsolete);
    VORTAN_METHOD_ATTRIBUTE(set_useLightProbes, System::ObsoleteAttribute, kUseLightProbesObsolete);
    VORTAN_METHOD(get_sortingLayerID, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortingOrder, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::MeshRenderer, kImage, "TavixEngine", "MeshRenderer", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SkinnedMeshRenderer, kImage, "TavixEngine", "SkinnedMeshRenderer", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_sharedMesh, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // An ordinary method, so it carries no special-name flag, unlike the accessor above it.
    VORTAN_METHOD(BakeMesh, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::LineRenderer, kImage, "TavixEngine", "LineRenderer", kVortanTypeAttrPublic)
    VORTAN_METHOD(set_numPositions, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Its body is inline in the class and forwards to set_numPositions, so the old and the new
    // name end in the same engine call.
    VORTAN_METHOD(SetVertexCount, kVortanMethodAttrPublic);
    VORTAN_METHOD_ATTRIBUTE(SetVertexCount, System::ObsoleteAttribute, kSetVertexCountObsolete);
    VORTAN_METHOD(SetPosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(set_useWorldSpace, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TrailRenderer, kImage, "TavixEngine", "TrailRenderer", kVortanTypeAttrPublic)
    VORTAN_METHOD(set_time, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_startWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Light, kImage, "TavixEngine", "Light", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_intensity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_intensity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::ParticleSystem, kImage, "TavixEngine", "ParticleSystem", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Emit, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(ParticleSystem::ObjectPredicate, ParticleSystem, "ObjectPredicate", kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RenderSettings, kImage, "TavixEngine", "RenderSettings", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_fogMode, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    // The fog accessors are static, because the settings are global and belong to no component.
    VORTAN_METHOD(get_fogDensity, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fogStartDistance, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_fogEndDistance, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::QualitySettings, kImage, "TavixEngine", "QualitySettings", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_activeColorSpace, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// --- Renderer ---------------------------------------------------------------------------------------
void Renderer::set_enabled(bool value) { VortanCallInternal<Renderer_set_enabled>(this, value); }
// The engine holds a shadow-casting mode, so this bool is a reduced view of it: several modes read
// back as true. Reading the flag and writing it back is therefore not sure to restore the mode
// that was set.
bool Renderer::get_castShadows() { return VortanCallInternal<Renderer_get_castShadows>(this); }
void Renderer::set_castShadows(bool value) { VortanCallInternal<Renderer_set_castShadows>(this, value); }
bool Renderer::get_receiveShadows() { return VortanCallInternal<Renderer_get_receiveShadows>(this); }
void Renderer::set_receiveShadows(bool value) { VortanCallInternal<Renderer_set_receiveShadows>(this, value); }
Material* Renderer::get_material() { return static_cast<Material*>(VortanCallInternal<Renderer_get_material>(this)); }
// A null material is not rejected on this side.
void Renderer::set_material(Material* value) { VortanCallInternal<Renderer_set_material>(this, value); }
// The cast narrows the engine's result to Material without a runtime check, so it relies on the
// binding returning a Material or null. The other object getters in this file depend on the same
// rule.
Material* Renderer::get_sharedMaterial() { return static_cast<Material*>(VortanCallInternal<Renderer_get_sharedMaterial>(this)); }

System::ArrayOf<Material*>* Renderer::get_materials()
{
    // The binding's array type is less specific than the one declared here. The static_cast
    // changes the pointer's type alone: no elements are copied or examined, so the binding must
    // really return an array of materials.
    return static_cast<System::ArrayOf<Material*>*>(VortanCallInternal<Renderer_get_materials>(this));
}

System::ArrayOf<Material*>* Renderer::get_sharedMaterials()
{
    // Cast on the same terms as in get_materials; what differs is the engine call, which reads the
    // shared materials instead of the renderer's own.
    return static_cast<System::ArrayOf<Material*>*>(VortanCallInternal<Renderer_get_sharedMaterials>(this));
}

void Renderer::set_sharedMaterials(System::ArrayOf<Material*>* value)
{
    // The array is passed without a null test, so the exception promised for null has to come from
    // the engine side of this call. A caller that needs to avoid it must check beforehand.
    VortanCallInternal<Renderer_set_sharedMaterials>(this, value);
}

bool Renderer::get_useLightProbes() { return VortanCallInternal<Renderer_get_useLightProbes>(this); }
// Like castShadows, the flag is a two-valued view of a wider engine setting, so writing true can't
// say which usage is wanted.
void Renderer::set_useLightProbes(bool value) { VortanCallInternal<Renderer_set_useLightProbes>(this, value); }
// A layer is identified by its ID, which is a separate number from the order returned below;
// neither can stand in for the other.
int32_t Renderer::get_sortingLayerID() { return VortanCallInternal<Renderer_get_sortingLayerID>(this); }
int32_t Renderer::get_sortingOrder() { return VortanCallInternal<Renderer_get_sortingOrder>(this); }

// --- Subclasses -------------------------------------------------------------------------------------
Mesh* SkinnedMeshRenderer::get_sharedMesh() { return static_cast<Mesh*>(VortanCallInternal<SkinnedMeshRenderer_get_sharedMesh>(this)); }
// The caller supplies the mesh and nothing is returned, so the mesh passed in is where the result
// is to be found.
void SkinnedMeshRenderer::BakeMesh(Mesh* mesh) { VortanCallInternal<SkinnedMeshRenderer_BakeMesh>(this, mesh); }

// Also the target of the obsolete SetVertexCount. Zero and negative counts are passed on as they
// are.
void LineRenderer::set_numPositions(int32_t value) { VortanCallInternal<LineRenderer_set_numPositions>(this, value); }

void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    // The position is converted into a local of the engine's vector type. The index is not
    // compared with the number of positions here, so callers should set the count first and stay
    // below it: with 3 positions, the indices are 0 to 2.
    Vector3f engine = position.ToEngine();
    VortanCallInternal<LineRenderer_INTERNAL_CALL_SetPosition>(this, index, engine);
}

// The flag tells the engine how to read positions; those already set are not converted by this
// wrapper.
void LineRenderer::set_useWorldSpace(bool value) { VortanCallInternal<LineRenderer_set_useWorldSpace>(this, value); }
// The value goes through without clamping, as does the width below.
void TrailRenderer::set_time(float value) { VortanCallInternal<TrailRenderer_set_time>(this, value); }
void TrailRenderer::set_startWidth(float value) { VortanCallInternal<TrailRenderer_set_startWidth>(this, value); }

// --- Light, particles, settings ---------------------------------------------------------------------
Color Light::get_color()
{
    // The engine returns the colour through this argument rather than as a return value, so it
    // needs a local to write into. It starts with all four channels at 0.
    ColorRGBAf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Light_INTERNAL_get_color>(this, value);
    // Reinterprets the four channels as the script colour without changing them. It compiles only
    // while the two types have the same size and are trivially copyable.
    return std::bit_cast<Color>(value);
}

void Light::set_color(Color value)
{
    // The reverse of the copy in get_color. Nothing is clamped or scaled, so a channel of 1.5 is
    // handed over as 1.5.
    ColorRGBAf engine = std::bit_cast<ColorRGBAf>(value);
    VortanCallInternal<Light_INTERNAL_set_color>(this, engine);
}

float Light::get_intensity() { return VortanCallInternal<Light_get_intensity>(this); }
// Intensity is kept apart from the colour: setting one does not involve the other on this side.
void Light::set_intensity(float value) { VortanCallInternal<Light_set_intensity>(this, value); }

void ParticleSystem::Emit(int32_t count)
{
    // The count goes to the engine unchanged, with no special case for zero or a negative number.
    VortanCallInternal<ParticleSystem_INTERNAL_CALL_Emit>(this, count);
}

// Returned as a plain number rather than an enum, so callers compare it with the engine's fog mode
// values themselves.
int32_t RenderSettings::get_fogMode() { return VortanCallInternal<RenderSettings_get_fogMode>(); }
float RenderSettings::get_fogDensity() { return VortanCallInternal<RenderSettings_get_fogDensity>(); }
// The start and end distances are fetched by separate calls, and nothing here makes sure that
// start is below end. Code that divides by their difference must handle equal values: 10 and 10
// give a range of 0.
float RenderSettings::get_fogStartDistance() { return VortanCallInternal<RenderSettings_get_fogStartDistance>(); }
float RenderSettings::get_fogEndDistance() { return VortanCallInternal<RenderSettings_get_fogEndDistance>(); }
// Also a bare number: compare it with 1 to detect linear, rather than treating it as a flag.
int32_t QualitySettings::get_activeColorSpace() { return VortanCallInternal<QualitySettings_get_activeColorSpace>(); }
