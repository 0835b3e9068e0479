#pragma once

// Hands persistence the script side's scene events and the loading thread's attachment
// (Runtime/Serialization/Persistence/ScriptBridgeHooks.h). The script runtime's start installs them
// and its shutdown removes them; main thread.
void InstallScriptBridgeHooks();
void RemoveScriptBridgeHooks();
