#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Sprite.h"

// An icon that shows the sound setting as the scene starts: one sprite while sound is on, the other
// otherwise. Its object carries a UI image.
namespace Game
{
class SoundToggleIcon : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SoundToggleIcon, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kSoundOn = 1;

    void Start();

    TavixEngine::Sprite* soundOnSprite = nullptr;
    TavixEngine::Sprite* soundOffSprite = nullptr;
};
} // namespace Game
