#pragma once

// The player loop's hook table: one optional function per entry. Entries 0-98 are the player-loop
// slots, which the player loop calls in its fixed order; entries 99-107 are the auxiliary render
// hooks that the render step calls. A module writes its entries when it is registered and clears
// them at its cleanup, directly and on the main thread; there is no lock. The engine's static start
// empties the table before any module registers.
using PlayerLoopCallback = void (*)();

struct PlayerLoopCallbacks
{
    static constexpr int kLoopSlotCount = 99;
    static constexpr int kRenderHookCount = 9;
    static constexpr int kEntryCount = kLoopSlotCount + kRenderHookCount;

    PlayerLoopCallback entries[kEntryCount];
};

static_assert(sizeof(PlayerLoopCallbacks) == 864, "the hook table is 108 function pointers");

PlayerLoopCallbacks& GetPlayerLoopCallbacks();
// Sets every entry to null.
void ClearPlayerLoopCallbacks();
