#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Fills result (cleared first) with the ClassIDs, ascending and without duplicates, of the classes
// that may not share a game object with the class of classID. A rule stated for a class holds for
// every class derived from it; an id without class has no conflicts. Requirements between components
// and the multiple-allowed set arrive with the add-component path.
void GetConflictingClassIDs(int classID, dynamic_array<int32_t>& result);
