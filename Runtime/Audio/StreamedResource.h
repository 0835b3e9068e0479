#pragma once

#include "Runtime/Objects/ResourceFileRange.h"

// Where a clip's encoded audio lies: a byte range of a data file ("m_Source", "m_Offset", "m_Size").
// An empty source means the clip has no file data.
using StreamedResource = ResourceFileRange;
