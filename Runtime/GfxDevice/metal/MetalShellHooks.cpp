/*
 * Keeps one process-wide hook table, copied when set and read by reference.
 */
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

namespace
{
MetalShellHooks g_MetalShellHooks;
}

void SetMetalShellHooks(const MetalShellHooks& hooks)
{
    g_MetalShellHooks = hooks;
}

const MetalShellHooks& GetMetalShellHooks()
{
    return g_MetalShellHooks;
}
