/*
 * Redraws `source` into `destination` through the antialiasing material that `mode` selects, or
 * copies the picture when no usable material is found. OnRenderImage drives each frame: it has
 * EnsureResources refresh the seven materials from their shaders, asks GetModeMaterial for the one
 * in use, sets that filter's parameters and blits. The order matters, because GetModeMaterial
 * reads the fields that EnsureResources fills. Mode 6 alone needs a work texture, which it takes
 * and gives back within the frame.
 */
#include "Scripts/Support/ImageEffects/AntialiasingEffect.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using EngineObject = TavixEngine::Object;

VORTAN_CLASS_BEGIN(Support::AntialiasingEffect, Support::kImage, Support::kNamespace, "AntialiasingEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Other/Antialiasing");
    VORTAN_FIELD(mode, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode4AltPass, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode4ValueA, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode4ValueB, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode1ValueA, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode1ValueB, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode1ValueC, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode6Sharp, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode5Shader, kVortanFieldAttrPublic);
    // The material fields are private because they are derived: EnsureResources makes each from
    // its public shader field and hands the previous material back to MakeMaterial on the next
    // call.
    VORTAN_FIELD(mode5Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode6Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode6Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode4Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode4Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode2Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode2Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode3Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode3Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode0Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode0Material, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mode1Shader, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode1Material, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetModeMaterial, kVortanMethodAttrPublic);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

Material* AntialiasingEffect::GetModeMaterial()
{
    // The position in this table is the mode number, so the entries must stay in numeric order.
    // Mode 4 picks the fifth entry; -1 or 7 falls outside the range, yields null and turns the
    // frame into a plain copy.
    Material* const materials[kModeCount] = {mode0Material, mode1Material, mode2Material, mode3Material,
                                             mode4Material, mode5Material, mode6Material};
    return mode >= 0 && mode < kModeCount ? materials[mode] : nullptr;
}

bool AntialiasingEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    mode2Material = MakeMaterial(mode2Shader, mode2Material);
    mode3Material = MakeMaterial(mode3Shader, mode3Material);
    mode0Material = MakeMaterial(mode0Shader, mode0Material);
    mode1Material = MakeMaterial(mode1Shader, mode1Material);
    mode4Material = MakeMaterial(mode4Shader, mode4Material);
    mode5Material = MakeMaterial(mode5Shader, mode5Material);
    mode6Material = MakeMaterial(mode6Shader, mode6Material);
    // An empty mode-5 field is a configuration error: it counts as unsupported rather than being asked.
    if (!EngineObject::IsAlive(mode5Shader) || !mode5Shader->get_isSupported())
    {
        // This check runs whichever mode is selected, so the mode 5 shader has to be assigned even
        // when another filter is in use.
        DisableUnsupported();
        WarnDisabled();
    }
    return supported;
}

void AntialiasingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The virtual call lets a derived class's EnsureResources run instead of this one. A false
    // result skips the lookup, so both a refused effect and a missing material reach the copy
    // below.
    Material* material = VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this) ? GetModeMaterial() : nullptr;
    if (!EngineObject::IsAlive(material))
    {
        Graphics::Blit(source, destination);
        return;
    }
    switch (mode)
    {
    case 1:
        material->SetFloatByName(PropertyText(EffectProperties::kEdgeThresholdMin), mode1ValueA);
        material->SetFloatByName(PropertyText(EffectProperties::kEdgeThreshold), mode1ValueB);
        material->SetFloatByName(PropertyText(EffectProperties::kEdgeSharpness), mode1ValueC);
        Graphics::BlitAllPasses(source, destination, material);
        break;
    case 2:
        // The raised anisotropy is meant for this one draw and goes back to 0 afterwards, the
        // level that modes 4 and 6 set before theirs.
        VortanNotNull(source)->set_anisoLevel(kMode2Anisotropy);
        Graphics::BlitAllPasses(source, destination, material);
        source->set_anisoLevel(0);
        break;
    case 4:
        VortanNotNull(source)->set_anisoLevel(0);
        material->SetFloatByName(PropertyText(EffectProperties::kNeighbourOffsetScale), mode4ValueA);
        material->SetFloatByName(PropertyText(EffectProperties::kNeighbourBlendStrength), mode4ValueB);
        Graphics::BlitPass(source, destination, material, mode4AltPass ? kMode4AltPass : 0);
        break;
    case 6:
    {
        VortanNotNull(source)->set_anisoLevel(0);
        // The braces around this case are required: C++ does not let the jump to `default` pass
        // over these initialised locals.
        EffectTemporaries temporaries;
        // The filter's second pass reads the result of its first, and a texture cannot be read
        // while it is drawn to, hence a full-size texture in between.
        RenderTexture* first = temporaries.Take(source->get_width(), source->get_height(), 0);
        if (first == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        Graphics::BlitPass(source, first, material, kMode6FirstPass);
        Graphics::BlitPass(first, destination, material, mode6Sharp ? kMode6SharpPass : kMode6FinishPass);
        temporaries.Release(first);
        break;
    }
    default: // modes 0, 3 and 5
        Graphics::BlitAllPasses(source, destination, material);
        break;
    }
}
