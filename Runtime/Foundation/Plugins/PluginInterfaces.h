#pragma once

#include <cstdint>

// The registry through which native plug-ins reach engine services: a 128-bit identifier maps to a
// table of functions. Compiled plug-ins rely on the layout of these records and on the identifier
// values, so neither may change.

// Compares by high, then low, as unsigned numbers.
struct PluginInterfaceID
{
    uint64_t high;
    uint64_t low;
};

constexpr bool operator==(const PluginInterfaceID& a, const PluginInterfaceID& b)
{
    return a.high == b.high && a.low == b.low;
}

constexpr bool operator<(const PluginInterfaceID& a, const PluginInterfaceID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The record handed to plug-ins.
struct PluginInterfaceRegistry
{
    void* (*GetInterface)(const PluginInterfaceID* id);
    void (*RegisterInterface)(const PluginInterfaceID* id, void* interfaceTable);
};

// The record itself; its functions are filled by the registry's init callback (order -1) and
// usable until its cleanup callback. Publishers register through it during start-up.
PluginInterfaceRegistry* GetPluginInterfaces();

// The registered table, or null. Main thread (the map has no lock).
void* GetInterface(const PluginInterfaceID* id);
// Adds the pair when the identifier is new; a second registration keeps the first table. Tables are
// not owned: publishers keep them in static storage. Main thread.
void RegisterInterface(const PluginInterfaceID* id, void* interfaceTable);
