#pragma once

#include <cstdint>

// A 32-bit layer mask: bit n stands for layer n. Stored as one field "m_Bits" ("unsigned int"),
// class version 2.
struct BitField
{
    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    // Masks of stored version 1 were saved with 16 layers; one with bit 5 set covers the upper 16
    // layers as well. Readers that see version 1 pass the stored bits through here.
    static constexpr uint32_t UpgradeVersion1Bits(uint32_t bits)
    {
        return (bits & 0x20u) != 0 ? bits | 0xFFFF0000u : bits;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }

    uint32_t m_Bits = 0;
};

constexpr bool operator==(const BitField& a, const BitField& b) { return a.m_Bits == b.m_Bits; }
