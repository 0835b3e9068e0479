#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Removing objects in bulk: the old scene's objects when a single-scene load replaces it, the engine
// upkeep after a scene load, and every object at shutdown. Objects are gathered as instance ids and
// looked up again before each use; no pointer is held across a destruction. Main thread.

// Hide flag the scene loader sets on objects that must survive UnloadSceneObjects.
constexpr unsigned kHideFlagKeepOnSceneUnload = 4;

// Ids of every live game object that is neither persistent nor holds the keep mark.
void CollectSceneGameObjects(dynamic_array<int32_t>& result);
// Destroys the collected game objects (roots first, then what is left), tells didUnloadSceneObjects
// and prints "UnloadTime: %f ms". The scene manager's release of the old scenes runs with it.
void UnloadSceneObjects();
// The upkeep after a loaded scene was integrated: afterSceneLoad, the device's state cache, the script
// heap, the physics manager's settings, the delayed calls due at scene load (mode 16).
void AfterSceneLoaded();
// Shutdown: scene roots through the checked destroy, then every other object, the managers from
// slot 27 down to 1, and finally whatever is left (the player settings among them).
void CleanupAllObjects();
// One pass of the scene loader's blocking wait for preloading: 0.01 s.
void PreloadWaitSleep();

// Points for platform code around scene loads; they do nothing here.
void PlayerSceneLoadedHook(int sceneHandle);
void PlayerLevelLoadedHook(const char* scenePath);
void PlayerSceneObjectsUnloadedHook();
