#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace TavixEngine
{
// A 32-bit layer mask, laid out as the engine's BitField. Script fields of this type are moved as these bytes.
struct LayerMask
{
    VORTAN_STRUCT(LayerMask)

    int32_t m_Mask;
};
static_assert(sizeof(LayerMask) == 4, "LayerMask is stored as 4 bytes");
} // namespace TavixEngine
