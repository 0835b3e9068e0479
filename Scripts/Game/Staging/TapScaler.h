#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector3.h"

// A menu object that grows while the level-select menu's current level lies in its range and shrinks
// back otherwise, checked once after start and on every release of the pointer; a selecting release
// also gives the highlight colour to a colour target elsewhere.
namespace Game
{
class LevelSelectMenu;

// What receives the tap scaler's highlight: its object's renderer material takes the colour as its
// main colour.
class HighlightColorTarget : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HighlightColorTarget, TavixEngine::VortanBehaviour)

public:
    void SetColour(TavixEngine::Color colour);
};

class TapScaler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TapScaler, TavixEngine::VortanBehaviour)

public:
    static constexpr float kNormalFactor = 0.7f;
    static constexpr float kSelectedFactor = 1.7f;
    static constexpr float kScaleSeconds = 0.2f;
    static constexpr int32_t kPointerButton = 0;

    VortanCoroutine StartUp();
    void Update();
    // Grow inside the range (bounds included), else stop every tween on the object and shrink; the
    // colour step only on a release.
    void CheckSelection(bool withColour);

    LevelSelectMenu* levelMenu = nullptr;
    TavixEngine::GameObject* levelMenuObject = nullptr;
    TavixEngine::Vector3 normalScale;
    TavixEngine::GameObject* highlightObject = nullptr;
    TavixEngine::Color highlightColour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t minIndex = 0;
    int32_t maxIndex = 0;

private:
    void ScaleTo(TavixEngine::Vector3 target);
};
} // namespace Game
