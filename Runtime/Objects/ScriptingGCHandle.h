#pragma once

#include <cstdint>

#include "Runtime/Objects/ScriptingObject.h"

// Strong handles that keep managed objects alive while engine code refers to them. Handles are 32-bit
// and 0 is never a valid handle; kScriptingGCHandleNone stands for "no object". Any thread.
constexpr uint32_t kScriptingGCHandleNone = 0xFFFFFFFFu;

// A new handle to the object; kScriptingGCHandleNone for null.
uint32_t ScriptingGCHandleNew(ScriptingObjectPtr object);
// Releases a handle; kScriptingGCHandleNone, 0 and handles not in use are ignored.
void ScriptingGCHandleFree(uint32_t handle);
// The object a live handle holds; null for any other value.
ScriptingObjectPtr ScriptingGCHandleGetTarget(uint32_t handle);
// Number of handles in use.
int ScriptingGCHandleCount();
