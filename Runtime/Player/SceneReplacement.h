#pragma once

#include <cstdint>

struct EngineMessage;
struct MessageData;

// What a single-mode scene load asks of the player around replacing the loaded world. Main thread.

// Hide flag bit of objects the world destruction keeps (set on don't-destroy-on-load objects while
// a single-mode load replaces the world).
constexpr unsigned kKeepOnWorldDestructionHideFlag = 4;

// Destroys every game object that is neither an asset nor marked to be kept (roots first, then what
// is still alive), unloads every loaded scene and prints "UnloadTime: %f ms\n".
void DestroyWorldForSceneLoad();
// The message to every game object active in the hierarchy when the call starts (objects destroyed
// or deactivated by an earlier receiver are skipped).
void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData* data);
// Housekeeping after the world was replaced: the physics manager runs its after-load step again.
void PlayerAfterSceneReplaced();
