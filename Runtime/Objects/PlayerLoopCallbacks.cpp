#include "Runtime/Objects/PlayerLoopCallbacks.h"

namespace
{
// Zero before any dynamic initialiser runs.
constinit PlayerLoopCallbacks g_PlayerLoopCallbacks = {};
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return g_PlayerLoopCallbacks;
}

void ClearPlayerLoopCallbacks()
{
    for (PlayerLoopCallback& entry : g_PlayerLoopCallbacks.entries)
        entry = nullptr;
}
