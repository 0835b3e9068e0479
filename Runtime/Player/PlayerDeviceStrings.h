#pragma once

#include "Runtime/Foundation/Containers/String.h"

// The player interface's device and bundle answers: the shell's queries as the engine takes them.
// Strings answered as pointers stay valid for the process (or are null where the shell has none).
// Main thread.

// The launch storyboard's name, null when the bundle names none.
const char* PlayerHasLaunchStoryboard();
const char* PlayerDeviceModel();
const char* PlayerVendorIdentifier();
const char* PlayerSystemName();
const char* PlayerSystemVersion();
core::string PlayerDocumentsDirectory();
core::string PlayerCachesDirectory();
