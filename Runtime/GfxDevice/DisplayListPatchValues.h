#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Threaded/DisplayListPatch.h"

class ShaderPropertySheet;

// One patch's arraySize elements of its kind, from the sheet given to a display list call (null:
// none) or, for built-in names, the current device's built-in values. Missing floats and vectors
// are zero, missing matrices identity; a property's elements are clipped to the patch's.
void EvaluateDisplayListPatch(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                              uint8_t* destination);
