/*
 * Fills three colour gradients from texts and then writes colours and floats into the shared
 * materials of one layer's objects. Start puts the parsed texts into the gradient fields and ends
 * with ApplyColours, which gets its objects from FindObjectsInLayer and its place along the
 * gradients from GradientPosition. The fields are the only state passed between these steps, so
 * the gradients must be filled before ApplyColours mixes them. Calls between the registered
 * methods go through their virtual slots, while the static GradientPosition is called directly.
 */
#include "Scripts/Game/Staging/SceneColorSetup.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Goals/GradientBackground.h"

using Game::SceneColorSetup;
using namespace TavixEngine;
using Game::Texts::Managed;
namespace Texts = Game::Texts;

namespace
{

// VortanCallVirtual takes these member pointers as template arguments, so they have to be
// compile-time constants.
constexpr void (SceneColorSetup::*kApplyColours)() = &SceneColorSetup::ApplyColours;
constexpr System::ArrayOf<GameObject*>* (SceneColorSetup::*kFindObjectsInLayer)(int32_t) = &SceneColorSetup::FindObjectsInLayer;
constexpr Color (SceneColorSetup::*kParseHexColour)(System::String*) = &SceneColorSetup::ParseHexColour;
} // namespace

VORTAN_CLASS_BEGIN(Game::SceneColorSetup, Game::kImage, Game::kNamespace, "SceneColorSetup", kVortanTypeAttrPublic)
    VORTAN_FIELD(layer, kVortanFieldAttrPublic);
    VORTAN_FIELD(baseColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(thirdColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(fixedColour1, kVortanFieldAttrPublic);
    VORTAN_FIELD(fixedColour2, kVortanFieldAttrPublic);
    VORTAN_FIELD(fixedColour3, kVortanFieldAttrPublic);
    VORTAN_FIELD(floatValue1, kVortanFieldAttrPublic);
    VORTAN_FIELD(floatValue2, kVortanFieldAttrPublic);
    VORTAN_FIELD(floatValue3, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientStart1, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientEnd1, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientStart2, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientEnd2, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientStart3, kVortanFieldAttrPublic);
    VORTAN_FIELD(gradientEnd3, kVortanFieldAttrPublic);
    VORTAN_FIELD(useFixedColours, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(ApplyColours, kVortanMethodSlot);
    VORTAN_METHOD(FindObjectsInLayer, kVortanMethodSlot);
    VORTAN_METHOD(ParseHexColour, kVortanMethodSlot);
VORTAN_CLASS_END()

// A text that fails to parse stops here, before any colour is written.
void SceneColorSetup::Start()
{
    // ParseHexColour gives a Color while the gradient fields hold Color32, so each result is
    // converted before it is stored.
    auto parse = [this](const char* text) { return Color32(VortanCallVirtual<kParseHexColour>(this, Managed(text))); };
    // All six gradient fields are overwritten here, so values they held before Start do not
    // survive.
    gradientStart1 = parse(Texts::kGradientStartText1);
    gradientEnd1 = parse(Texts::kGradientEndText1);
    gradientStart2 = parse(Texts::kGradientStartText2);
    gradientEnd2 = parse(Texts::kGradientEndText2);
    gradientStart3 = parse(Texts::kGradientStartText3);
    gradientEnd3 = parse(Texts::kGradientEndText3);
    VortanCallVirtual<kApplyColours>(this);
}

float SceneColorSetup::GradientPosition()
{
    // The casts force a float division, since whole numbers would give 0 for every index below the
    // count. With 20 scenes, index 5 gives 0.25 and index 19 gives 0.95, so an index below the
    // count never quite reaches a gradient's end colour.
    return static_cast<float>(Application::GetActiveSceneIndex()) / static_cast<float>(Application::GetSceneCount());
}

// The position, the gradient colours and the property names are the same for every object of one
// pass, so they are made once before the loop.
void SceneColorSetup::ApplyColours()
{
    // The result is null, not an empty array, when no object is on the layer, so it goes through
    // Checked before its length is read.
    System::ArrayOf<GameObject*>* objects = VortanCallVirtual<kFindObjectsInLayer>(this, layer);
    Shader* shader = Shader::Find(Managed(Texts::kSceneShaderName));
    Checked(objects);
    const float t = GradientPosition();
    // All three gradients share one t and are mixed as Color32 before the conversion: at t 0.25 a
    // channel running from 100 to 200 becomes 125.
    const Color tints[] = {Color32::ToColor(Color32::Lerp(gradientStart1, gradientEnd1, t)),
                           Color32::ToColor(Color32::Lerp(gradientStart2, gradientEnd2, t)),
                           Color32::ToColor(Color32::Lerp(gradientStart3, gradientEnd3, t))};
    // Each entry belongs to the name at the same index in colourNames, so the two arrays must
    // change together. The first tint goes to kTintColourY, the second to kTintColourZ and the
    // third to kTintColourX.
    const Color colours[] = {Color32::ToColor(baseColour),
                             secondColour,
                             thirdColour,
                             useFixedColours ? fixedColour1 : tints[0],
                             useFixedColours ? fixedColour2 : tints[1],
                             useFixedColours ? fixedColour3 : tints[2]};
    System::String* colourNames[] = {Managed(Texts::kMainColourProperty), Managed(Texts::kSecondColourProperty),
                                     Managed(Texts::kThirdColourProperty), Managed(Texts::kTintColourY),
                                     Managed(Texts::kTintColourZ),         Managed(Texts::kTintColourX)};
    const float floats[] = {floatValue1, floatValue2, floatValue3};
    System::String* floatNames[] = {Managed(Texts::kFirstFloatProperty), Managed(Texts::kSecondFloatProperty),
                                    Managed(Texts::kThirdFloatProperty)};
    for (int32_t i = 0; i < objects->Length(); ++i)
    {
        Renderer* renderer = Checked((*objects)[i])->GetComponentOfType<Renderer>();
        // An object on the layer without a renderer is passed over.
        if (!Object::IsAlive(renderer))
            continue;
        // Writing to the shared material changes every renderer that uses it. Objects with a
        // common material write the same values again, which does no more than repeat the work.
        Material* material = Checked(renderer->get_sharedMaterial());
        if (Object::NotEqual(material->get_shader(), shader))
            continue;
        // Main, second and third colour, then the three floats, then the y, z and x tints.
        for (int32_t c = 0; c < 3; ++c)
            material->SetColorByName(colourNames[c], colours[c]);
        for (int32_t f = 0; f < 3; ++f)
            material->SetFloatByName(floatNames[f], floats[f]);
        for (int32_t c = 3; c < 6; ++c)
            material->SetColorByName(colourNames[c], colours[c]);
    }
}

System::ArrayOf<GameObject*>* SceneColorSetup::FindObjectsInLayer(int32_t wanted)
{
    // The array needs its length when it is made, so one pass counts and a second one fills. Both
    // must use the same test, or the index would run past the end or leave entries empty.
    System::ArrayOf<GameObject*>* all = Object::FindObjectsOfType<GameObject>();
    int32_t count = 0;
    for (int32_t i = 0; i < all->Length(); ++i)
        count += (*all)[i]->get_layer() == wanted ? 1 : 0;
    if (count == 0)
        return nullptr;
    auto* found = System::ArrayOf<GameObject*>::New(count);
    int32_t at = 0;
    for (int32_t i = 0; i < all->Length(); ++i)
    {
        if ((*all)[i]->get_layer() == wanted)
            (*found)[at++] = (*all)[i];
    }
    return found;
}

// The same reading as the background's colour texts: two hexadecimal digits a channel, opaque.
Color SceneColorSetup::ParseHexColour(System::String* text)
{
    // A change to CameraSetup::HexToColour therefore also changes the gradients here.
    return CameraSetup::HexToColour(text);
}
