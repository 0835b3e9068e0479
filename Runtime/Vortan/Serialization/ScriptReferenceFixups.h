#pragma once

#include <cstdint>

#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Objects/ScriptingTypes.h"

// A load on the loading thread produces every object of a file before reading any of them, and a
// script component's instance is made only when its own data is read: a field that references a
// script component stored later in the file finds no instance to point to. Such a reference is kept
// here (its holder held alive) and written once the load has been read, before a script's after-load
// step can see it.

// Reads a stored reference into slot, which lies in holder (an instance, a boxed value, an array).
// A reference to a script component whose instance does not exist yet leaves the slot null and is
// resolved later. Any thread.
void ReadScriptReferenceInto(int32_t instanceID, ScriptingClass* expected, TransferOptions options,
                             ScriptingObject* holder, ScriptingObject** slot);

// Writes every kept reference whose component now has its instance; keeps those whose component is
// still being read and drops those that will never have one (a missing script, a destroyed object).
// A slot that is no longer null is left as it is. Cheap when nothing waits. Main thread.
void ResolveDeferredScriptReferences();
