#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The tap-to-move move-count display: one child per remaining move, one shown at a time. Each step
// message spins the shown child, then shows and spins the next; reaching the last child fails the
// level, which reloads the scene half a second later (only while armed).
namespace Game::TapToMove
{
class MoveCounter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MoveCounter, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kSpinDegrees = 1080;
    static constexpr float kSpinSeconds = 0.5f;
    static constexpr float kStageSeconds = 0.25f;
    static constexpr float kReloadSeconds = 0.5f;

    void Start() { RegisterAndFindPlayer(); }
    void RegisterAndFindPlayer();
    System::Collections::IEnumerator* StartAdvanceSequence();
    System::Collections::IEnumerator* StartFailSequence();
    VortanCoroutine AdvanceSequence();
    VortanCoroutine FailSequence();

    TavixEngine::GameObject* playerObject = nullptr;
    int32_t stage = -1;
    bool armed = true;
};
} // namespace Game::TapToMove
