#pragma once

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Core/GameTexts.h"

namespace Game
{
// The engine's audio pause from the stored sound choice: paused when it reads 0, as a missing key does.
inline void ApplyStoredSoundChoice()
{
    TavixEngine::AudioListener::set_pause(TavixEngine::PlayerPrefs::GetInt(Texts::Managed(Texts::kSoundPreferenceKey), 0) == 0);
}
} // namespace Game
