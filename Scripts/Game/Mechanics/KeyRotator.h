#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

// An object moved out of its place when the level starts that flies back (or, inward, out) on the
// left-arrow key or by message, lined up with the world root's yaw first; the character's taps are
// off while it flies.
namespace Game
{
class KeyRotator : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(KeyRotator, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kFlyKeyCode = 276; // the left arrow
    static constexpr float kOutwardFactor = 20.0f;
    static constexpr float kInwardFactor = 0.5f;
    static constexpr float kInwardTargetFactor = 2.0f;
    static constexpr int32_t kFlightSeconds = 2;

    void Displace();
    void Update();
    void Fly();
    void Arrive();

    TavixEngine::Transform* worldRoot = nullptr;
    bool inward = false;
    TavixEngine::GameObject* tapOwner = nullptr;
    TavixEngine::Vector3 homePosition;
};
} // namespace Game
