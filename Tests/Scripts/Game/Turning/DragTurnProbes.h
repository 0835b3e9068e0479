#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"

// Counts the drag controllers' turn-started and turn-finished messages on the hub.
namespace DragTurnTests
{
class TurnTally : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TurnTally, TavixEngine::VortanBehaviour)

public:
    void Start();
    void CountStarted() { ++started; }
    void CountFinished() { ++finished; }

    int32_t started = 0;
    int32_t finished = 0;
};
} // namespace DragTurnTests
