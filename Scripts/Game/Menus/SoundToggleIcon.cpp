/*
 * Picks the sound button's sprite from the stored sound preference, once, when the component
 * starts.
 */
#include "Scripts/Game/Menus/SoundToggleIcon.h"

#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/UI/Core/Image.h"

using namespace Game;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::SoundToggleIcon, Game::kImage, Game::kNamespace, "SoundToggleIcon", kVortanTypeAttrPublic)
    VORTAN_FIELD(soundOnSprite, kVortanFieldAttrPublic);
    VORTAN_FIELD(soundOffSprite, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void SoundToggleIcon::Start()
{
    // A missing key reads as 0. A later switch does not reach this icon, as the key is not read
    // again after Start.
    const bool on = PlayerPrefs::GetIntOrZero(Texts::Managed(Texts::kSoundPreferenceKey)) == kSoundOn;
    ComponentOf<UI::Image>(this)->SetBaseSprite(on ? soundOnSprite : soundOffSprite);
}
