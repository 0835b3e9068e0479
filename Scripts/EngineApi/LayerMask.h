#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Utilities/BitField.h"

namespace TavixEngine
{
// A 32-bit layer mask (bit n set: layer n included), laid out as the engine's BitField. Script fields of
// this type are moved as these bytes.
struct LayerMask
{
    VORTAN_STRUCT(LayerMask)

    LayerMask() = default;
    constexpr LayerMask(int32_t mask) : m_Mask(mask) {} // FromInt: -1 is every layer
    constexpr operator int32_t() const { return m_Mask; } // ToInt

    static LayerMask FromInt(int32_t mask) { return LayerMask(mask); }
    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
    int32_t GetValue() const { return m_Mask; }

    int32_t m_Mask;
};
static_assert(sizeof(LayerMask) == 4, "LayerMask is stored as 4 bytes");
static_assert(sizeof(LayerMask) == sizeof(BitField), "LayerMask has the layout of the engine's BitField");
} // namespace TavixEngine
