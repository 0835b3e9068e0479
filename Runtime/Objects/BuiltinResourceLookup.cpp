/*
 * Keeps one global pointer, null at start; setting it replaces the pointer without deleting the
 * previous object.
 */
#include "Runtime/Objects/BuiltinResourceLookup.h"

namespace
{
BuiltinResourceLookup* s_BuiltinResourceLookup = nullptr;
}

BuiltinResourceLookup* GetBuiltinResourceLookup()
{
    return s_BuiltinResourceLookup;
}

void SetBuiltinResourceLookup(BuiltinResourceLookup* resources)
{
    s_BuiltinResourceLookup = resources;
}
