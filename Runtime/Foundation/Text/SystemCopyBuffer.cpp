/*
 * Holds one file-local string that the setter replaces and the getter copies out.
 */
#include "Runtime/Foundation/Text/SystemCopyBuffer.h"

namespace
{
core::string g_SystemCopyBuffer;
}

core::string GetSystemCopyBuffer()
{
    return g_SystemCopyBuffer;
}

void SetSystemCopyBuffer(const core::string& text)
{
    g_SystemCopyBuffer = text;
}
