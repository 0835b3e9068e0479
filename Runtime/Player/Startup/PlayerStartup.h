#pragma once

#include "Runtime/Foundation/Containers/String.h"

class LoadSceneOperation;

// Bringing the engine up and down, in layers: the once-only runtime (memory, file system, static
// initialisers), the engine without graphics (classes, managers, player-loop hooks), the player
// without graphics (data folder, archive, global managers), the graphics layers and the first scene.
// Shutdown undoes them in reverse order. Main thread.

// The runtime part of the engine's early start: records the command line and the main thread,
// brings the memory manager up and runs the registered init callbacks (once; see InitializeRuntime).
void PlayerEarlyInit(int argc, char** argv);
// The final runtime clean-up: stops every engine thread, then cleanup callbacks, the file system and
// the memory manager. Once; a second call does nothing.
void PlayerFinalCleanup();

// Once-only through their flags.
void InitializeRuntime();
void CleanupRuntime();
bool IsRuntimeInitialized();

// The data folder's names.
constexpr const char* kPlayerDataFolderName = "Data"; // a bundle's data folder, beside its binary
constexpr const char* kPlayerDataArchiveName = "data.tavix3d";
constexpr const char* kGlobalManagersFileName = "globalgamemanagers";
constexpr const char* kGlobalManagerAssetsFileName = "globalgamemanagers.assets";
constexpr const char* kFirstLevelName = "level0";
constexpr const char* kFirstSharedAssetsName = "sharedassets0.assets";

// Launch without graphics from a bundle folder (its "Data" subfolder) or straight from a data folder:
// the script runtime (scripts in "Managed" of the data folder), then the engine and the player. Each
// failure prints its line, stops the engine's threads and ends the process with exit status 1.
// A folder that holds no game is named after the failure line, with `otherFolderHint` (the host's
// way to name another) when given.
void PlayerLaunchWithoutGraphics(const char* bundlePath);
void PlayerLaunchWithDataFolder(const char* dataFolder, const char* otherFolderHint = nullptr);
// The launch's last step: the screen manager takes the allowed orientations from the player settings
// and requests the default orientation (auto-rotation for the setting 4). Nothing without either.
void ApplyStartOrientation();
// The steps beneath, each printing its own reason and answering false on failure. The built-in
// resources are looked for in "tavix default resources" of the data folder.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder);
bool InitializeEngineNoGraphics();
void SetupDefaultResourcePaths(const core::string& dataFolder);

// The graphics start: the device (ending the process when none can be made), then the engine and
// player graphics layers. forceDirect forces the direct threading mode.
void PlayerStartGraphics(bool forceDirect);
// The shell's answer once the device exists (it sets up its display surfaces); may stay unset.
using ShellGfxInitedFunction = void (*)();
void SetShellNotifyGfxInited(ShellGfxInitedFunction function);
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
bool CleanupEngineGraphics();
bool IsEngineGraphicsInitialized();

// The first scene: the first scene of the build settings as "level0" with "sharedassets0.assets".
void PlayerLoadFirstScene();
LoadSceneOperation* BeginFirstSceneLoad(bool async);
LoadSceneOperation* LoadFirstLevel(bool async);

// Shutdown: once per process (a second call is ignored). Stops every engine thread before the
// persistent manager and the file system go.
void PlayerShutdown();
bool IsPlayerShutDown();
// The player layer's shutdown; false (and the player running again) when the quit was refused.
bool PlayerCleanup(bool force);
bool NotifyPlayerQuit(bool force);
void CleanupEngine();

// What a failed start does: prints "   %s\n" with the reason, stops the threads the engine started,
// then exit(1).
[[noreturn]] void ExitAfterStartupFailure(const char* reason);
// Stops and joins every worker thread the engine started (asset reads, preload, deletion, jobs).
void StopEngineThreads();
