#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The components that only change scenes: the first scene's loader, the timed splash, and a menu's
// level button that shows whether its level was reached.
namespace Game
{
// A second after the first scene starts: progress flag cleared, sound on, then the first level for a
// player who never left a level (or last left level 0), else the menu. Once.
class StartupLoader : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(StartupLoader, TavixEngine::VortanBehaviour)

public:
    static constexpr float kWaitSeconds = 1.0f;

    // The scene a stored current level sends the player to.
    static int32_t NextScene(int32_t storedCurrentLevel);

    VortanCoroutine WaitThenLoad();
    void LoadNext();

    bool armed = true;
};

// Moves on to the menu six seconds after its scene starts.
class SplashTimer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SplashTimer, TavixEngine::VortanBehaviour)

public:
    static constexpr float kWaitSeconds = 6.0f;

    VortanCoroutine WaitThenLoad();
};

// Coloured cyan at start once the reached scene is at least its own; its first child turns about the
// world up axis one degree a second; a click opens its scene.
class LevelButton : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LevelButton, TavixEngine::VortanBehaviour)

public:
    static bool Unlocked(int32_t reachedScene, int32_t sceneIndex) { return reachedScene >= sceneIndex; }

    void ColourIfUnlocked();
    void Open();
    void Update();

    int32_t sceneIndex = 0;
};
} // namespace Game
