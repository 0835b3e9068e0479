#include "Runtime/Objects/PlayerLoopCallbacks.h"

namespace
{
// Zero before any dynamic initialiser runs.
constinit PlayerLoopCallbacks g_PlayerLoopCallbacks = {};
int g_RenderStepDisplay = 0;

// The static start leaves the hook table empty before modules register, as it does the engine
// callback table's lists.
struct PlayerLoopHookTableReset
{
    PlayerLoopHookTableReset() { ClearPlayerLoopCallbacks(); }
};
PlayerLoopHookTableReset s_PlayerLoopHookTableReset;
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

int GetRenderStepDisplay()
{
    return g_RenderStepDisplay;
}

void SetRenderStepDisplay(int display)
{
    g_RenderStepDisplay = display;
}
