/*
 * Keeps one global pointer, null until set; the setter neither copies nor frees anything.
 */
#include "Runtime/Objects/BuiltinResources.h"

namespace
{
BuiltinResources* s_BuiltinResources = nullptr;
}

BuiltinResources* GetBuiltinResources()
{
    return s_BuiltinResources;
}

void SetBuiltinResources(BuiltinResources* resources)
{
    s_BuiltinResources = resources;
}
