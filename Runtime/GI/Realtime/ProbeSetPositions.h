#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector4.h"

// The positions of a probe set's probes as the precompute stored them: 16 bytes each.
using ProbeSetPositions = dynamic_array<Vector4f>;
static_assert(sizeof(Vector4f) == 16, "a stored probe position is 16 bytes");
