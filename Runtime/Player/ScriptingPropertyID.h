#pragma once

#include <cstdint>

#include "Runtime/Objects/ScriptingTypes.h"

// The shader property id of a script string (interned on first use); -1 for a null string, which
// leaves the property-name registry untouched. Main thread.
int32_t ScriptingStringToPropertyID(ScriptingString* name);
