#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

// A pressable lid or curtain: while the pointer is held after a press on it, it shrinks, a second
// object grows and a third object's texture slides, in proportion to how far the pointer moved. The
// release opens or closes by the quarter turn of a reference transform; from then on the texture
// keeps sliding by a fixed step every frame.
namespace Game
{
class TextureScroller : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TextureScroller, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFullDragPixels = 400.0f;
    static constexpr float kOffsetPerDrag = 3.0f;
    static constexpr float kOffsetStart = -1.67f;
    static constexpr float kClosingAngle = 180.0f;
    static constexpr float kGone = 0.0001f;
    static constexpr float kGoneHeight = 0.001f;
    static constexpr float kVanishSeconds = 0.5f;
    static constexpr float kGrowVanishSeconds = 0.2f;
    static constexpr float kCloseSeconds = 0.5f;

    void ResetGrowObject();
    void BeginDrag();
    void UpdateDrag();
    void Release();

    TavixEngine::GameObject* removeOnOpen = nullptr;
    TavixEngine::GameObject* pressIndicator = nullptr;
    TavixEngine::Transform* angleSource = nullptr;
    TavixEngine::GameObject* scrollObject = nullptr;
    TavixEngine::GameObject* growObject = nullptr;
    TavixEngine::Vector3 pressPosition;
    bool dragging = false;
    bool scrolling = false;
    float scrollSpeed = 0.05f;
};
} // namespace Game
