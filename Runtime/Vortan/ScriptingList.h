#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The first instance fields of a managed List<T>, as the engine refills a list in place: the backing
// array, the count and the version counter.
struct ScriptingListFields
{
    ScriptingArray* items;
    int32_t size;
    int32_t version;
};

inline ScriptingListFields* GetScriptingListFields(ScriptingObject* list)
{
    return reinterpret_cast<ScriptingListFields*>(reinterpret_cast<unsigned char*>(list) + kVortanObjectHeaderSize);
}
