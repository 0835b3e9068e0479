#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Colours the scene's shared materials when the scene starts: every object on one layer whose
// renderer draws with the scene shader gets the fixed colours and floats, and three tints taken along
// gradients by the scene's place in the build (or three fixed tints instead).
namespace Game
{
class SceneColorSetup : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SceneColorSetup, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kDefaultLayer = 9;
    static constexpr uint8_t kDefaultBaseByte = 76;
    static constexpr uint8_t kOpaqueByte = 255;

    void Start();
    void ApplyColours();
    System::ArrayOf<TavixEngine::GameObject*>* FindObjectsInLayer(int32_t layer);
    TavixEngine::Color ParseHexColour(System::String* text);
    // The gradients' position of the active scene: build index / scenes in the build.
    static float GradientPosition();

    int32_t layer = kDefaultLayer;
    TavixEngine::Color32 baseColour{kDefaultBaseByte, kDefaultBaseByte, kDefaultBaseByte, kOpaqueByte};
    TavixEngine::Color secondColour{};
    TavixEngine::Color thirdColour{};
    TavixEngine::Color fixedColour1{};
    TavixEngine::Color fixedColour2{};
    TavixEngine::Color fixedColour3{};
    float floatValue1 = -1.0f;
    float floatValue2 = 1.0f;
    float floatValue3 = 1.0f;
    TavixEngine::Color32 gradientStart1{};
    TavixEngine::Color32 gradientEnd1{};
    TavixEngine::Color32 gradientStart2{};
    TavixEngine::Color32 gradientEnd2{};
    TavixEngine::Color32 gradientStart3{};
    TavixEngine::Color32 gradientEnd3{};
    bool useFixedColours = false;
};
} // namespace Game
