#include "Runtime/Objects/EngineCallbackTable.h"

#include "Runtime/Objects/PlayerLoopCallbacks.h"

namespace
{
// constinit: built before any dynamic initialiser runs, whatever the unit order.
constinit EngineCallbackTable g_EngineCallbackTable;

// The static start leaves both engine-wide tables empty before modules register: the callback
// lists above, and the player-loop hook table, which this unit's initialiser clears.
struct PlayerLoopHookTableReset
{
    PlayerLoopHookTableReset() { ClearPlayerLoopCallbacks(); }
};
PlayerLoopHookTableReset s_PlayerLoopHookTableReset;
} // namespace

EngineCallbackTable& EngineCallbackTable::Instance()
{
    return g_EngineCallbackTable;
}
