/*
 * Colours the objects of one layer when the scene starts, by writing to the shared materials that
 * use the scene shader. Start parses six texts into three gradient pairs, and ApplyColours blends
 * each pair by the scene's place in the scene list, so the tints drift from scene to scene. With
 * useFixedColours set, three fixed colours take the place of the blends. The remaining colours and
 * the floats come straight from the fields.
 */
#include "Scripts/Game/SceneColourSetup.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/GameImage.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GradientBackground.h"

using Game::SceneColourSetup;
using namespace TavixEngine;
using Game::Texts::Managed;
namespace Texts = Game::Texts;

namespace
{

// These pointers serve as template arguments of VortanCallVirtual, so they must be constant
// expressions. The calls below go through them instead of naming the methods directly, which lets
// an override in a derived class take effect.
constexpr void (SceneColourSetup::*kApplyColours)() = &SceneColourSetup::ApplyColours;
constexpr System::ArrayOf<GameObject*>* (SceneColourSetup::*kFindObjectsInLayer)(int32_t) = &SceneColourSetup::FindObjectsInLayer;
constexpr Color (SceneColourSetup::*kParseHexColour)(System::String*) = &SceneColourSetup::ParseHexColour;
} // namespace

VORTAN_CLASS_BEGIN(Game::SceneColourSetup, Game::kImage, Game::kNamespace, "SceneColourSetup", kVortanTypeAttrPublic)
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
void SceneColourSetup::Start()
{
    // The parsed Color is narrowed to a Color32, the type in which the gradient ends are blended.
    // Values the gradient fields held before Start are overwritten.
    auto parse = [this](const char* text) { return Color32(VortanCallVirtual<kParseHexColour>(this, Managed(text))); };
    gradientStart1 = parse(Texts::kGradientStartText1);
    gradientEnd1 = parse(Texts::kGradientEndText1);
    gradientStart2 = parse(Texts::kGradientStartText2);
    gradientEnd2 = parse(Texts::kGradientEndText2);
    gradientStart3 = parse(Texts::kGradientStartText3);
    gradientEnd3 = parse(Texts::kGradientEndText3);
    // Has to come after the six parses, because ApplyColours reads all the gradient ends.
    VortanCallVirtual<kApplyColours>(this);
}

float SceneColourSetup::GradientPosition()
{
    // Both counts are cast before the division; as integers, an index below the count would give
    // 0. Index 3 of 12 scenes gives 0.25 and index 11 gives about 0.92, so the last scene comes
    // close to the end colour without reaching it.
    return static_cast<float>(Application::GetActiveSceneIndex()) / static_cast<float>(Application::GetSceneCount());
}

void SceneColourSetup::ApplyColours()
{
    System::ArrayOf<GameObject*>* objects = VortanCallVirtual<kFindObjectsInLayer>(this, layer);
    Shader* shader = Shader::Find(Managed(Texts::kSceneShaderName));
    for (int32_t i = 0; i < VortanNotNull(objects)->Length(); ++i)
    {
        Renderer* renderer = VortanNotNull((*objects)[i])->GetComponentOfType<Renderer>();
        // Objects without a renderer, or whose material uses another shader, are skipped, so the
        // layer may hold unrelated objects.
        if (!Object::IsAlive(renderer) || Object::NotEqual(VortanNotNull(renderer->get_sharedMaterial())->get_shader(), shader))
            continue;
        // The shared material is written, so a change shows on whatever else uses it. Objects with
        // a common material write the same values again, because nothing below depends on the
        // object.
        Material* material = renderer->get_sharedMaterial();
        const float t = GradientPosition();
        const Color32 g1 = Color32::Lerp(gradientStart1, gradientEnd1, t);
        const Color32 g2 = Color32::Lerp(gradientStart2, gradientEnd2, t);
        const Color32 g3 = Color32::Lerp(gradientStart3, gradientEnd3, t);
        material->SetColorByName(Managed(Texts::kMainColourProperty), Color32::ToColor(baseColour));
        material->SetColorByName(Managed(Texts::kSecondColourProperty), secondColour);
        material->SetColorByName(Managed(Texts::kThirdColourProperty), thirdColour);
        material->SetFloatByName(Managed(Texts::kFirstFloatProperty), floatValue1);
        material->SetFloatByName(Managed(Texts::kSecondFloatProperty), floatValue2);
        material->SetFloatByName(Managed(Texts::kThirdFloatProperty), floatValue3);
        // The property suffixes do not follow the field numbers: the first colour goes to Y, the
        // second to Z and the third to X. Fixed colours and gradients use the same pairing, so a
        // change to one has to be made to both.
        material->SetColorByName(Managed(Texts::kTintColourY), useFixedColours ? fixedColour1 : Color32::ToColor(g1));
        material->SetColorByName(Managed(Texts::kTintColourZ), useFixedColours ? fixedColour2 : Color32::ToColor(g2));
        material->SetColorByName(Managed(Texts::kTintColourX), useFixedColours ? fixedColour3 : Color32::ToColor(g3));
    }
}

// Counts first and fills second, because the array gets its exact length when it is made. Both
// passes must apply the same test, or the fill would overrun the array or leave empty entries. For
// layers 8, 0, 8 and a wanted 8, the count is 2 and the first and third objects are copied in
// order. When nothing matches, the result is null and not an empty array.
System::ArrayOf<GameObject*>* SceneColourSetup::FindObjectsInLayer(int32_t wanted)
{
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
Color SceneColourSetup::ParseHexColour(System::String* text)
{
    return CameraSetup::HexToColour(text);
}
