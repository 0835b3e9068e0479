#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// The easing and looping texts these components hand the tween library: member names of its curve
// and repeat enumerations, one text per role.
inline constexpr char kIdleBobEasing[] = "SineInOut";
inline constexpr char kTurnEasing[] = "QuadraticInOut";
inline constexpr char kBobLooping[] = "PingPong";

// On start, bobs its object 2 units along x and back, over the library's default duration.
class MoveByTweenOnStart : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MoveByTweenOnStart, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kOffsetX = 2;
    static constexpr double kDelay = 0.1;

    void Start();
};

// On start, turns its object a quarter turn about x and back.
class QuarterTurnTweenOnStart : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(QuarterTurnTweenOnStart, TavixEngine::VortanBehaviour)

public:
    static constexpr double kTurns = 0.25;
    static constexpr double kDelay = 0.4;

    void Start();
};
} // namespace Support
