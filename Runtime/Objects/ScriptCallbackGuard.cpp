#include "Runtime/Objects/ScriptCallbackGuard.h"

namespace
{
uint32_t g_ScriptCallbackGuard = kScriptCallbackGuardNone;
}

uint32_t GetScriptCallbackGuard()
{
    return g_ScriptCallbackGuard;
}

uint32_t SetScriptCallbackGuard(uint32_t value)
{
    const uint32_t previous = g_ScriptCallbackGuard;
    g_ScriptCallbackGuard = value;
    return previous;
}
