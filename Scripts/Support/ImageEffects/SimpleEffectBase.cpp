/*
 * Keeps one shader and one lazily made material for light effects, and registers both classes with
 * the runtime. Start disables the component when the device or the shader can't do the job; frames
 * then fetch the material through GetEffectMaterial, and OnDisable destroys it.
 * RampColorCorrection shows the whole path: fetch, set its texture, blit.
 */
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"

#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using EngineObject = TavixEngine::Object;

VORTAN_CLASS_BEGIN(Support::SimpleEffectBase, Support::kImage, Support::kNamespace, "SimpleEffectBase", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "");
    VORTAN_FIELD(shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(effectMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(GetEffectMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::RampColorCorrection, Support::kImage, Support::kNamespace, "RampColorCorrection", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Color Adjustments/Color Correction (Ramp)");
    VORTAN_FIELD(rampTexture, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void SimpleEffectBase::Start()
{
    if (!TavixEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // The alive test comes first so that an empty shader field is never asked for its support.
    // Nothing is logged; the component just turns itself off.
    if (!EngineObject::IsAlive(shader) || !shader->get_isSupported())
        set_enabled(false);
}

TavixEngine::Material* SimpleEffectBase::GetEffectMaterial()
{
    // A destroyed material counts as null: a re-enabled effect makes a fresh one.
    if (!EngineObject::IsAlive(effectMaterial))
    {
        // The shader isn't checked again here, so this relies on Start having disabled effects
        // without a usable one.
        effectMaterial = VortanNew<TavixEngine::Material>(shader);
        effectMaterial->set_hideFlags(TavixEngine::HideFlags::HideAndDontSave);
    }
    return effectMaterial;
}

void SimpleEffectBase::OnDisable()
{
    // The pointer keeps its old value after this, which is why GetEffectMaterial tests for life
    // instead of null.
    if (EngineObject::IsAlive(effectMaterial))
        EngineObject::DestroyImmediateNoAssets(effectMaterial);
}

void RampColorCorrection::OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination)
{
    TavixEngine::Material* material = GetEffectMaterial();
    // Set on every frame, so a ramp swapped at run time shows in the next picture.
    material->SetTextureByName(System::String::New(EffectProperties::kRampTexture), rampTexture);
    TavixEngine::Graphics::BlitAllPasses(source, destination, material);
}
