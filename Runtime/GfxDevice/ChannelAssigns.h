#pragma once

#include <cstdint>

// Which vertex channels the bound programs read: bit c for channel c (0 position, 1 normal, 2 colour,
// 3-6 texture coordinates, 7 tangent). Its first word is what the device and the command stream use.
struct ChannelAssigns
{
    uint32_t channelMask = 0;

    void Bind(int channel) { channelMask |= 1u << channel; }
    bool IsBound(int channel) const { return (channelMask & (1u << channel)) != 0; }
};
