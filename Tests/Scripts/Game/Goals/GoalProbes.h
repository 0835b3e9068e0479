#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"

// Counts the messages the goals broadcast to what they absorb, dismiss or reach.
namespace GoalTests
{
class GoalMessageTally : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(GoalMessageTally, TavixEngine::VortanBehaviour)

public:
    void CountAbsorbed() { ++absorbed; }
    void CountGoalReached() { ++goalReached; }

    int32_t absorbed = 0;
    int32_t goalReached = 0;
};
} // namespace GoalTests
