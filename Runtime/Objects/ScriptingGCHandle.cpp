#include "Runtime/Objects/ScriptingGCHandle.h"

#include "Platform/ScriptRuntime/VortanApi.h"

// The engine's handles are the script runtime's strong handles, kept in memory the collector scans,
// so a handle keeps its object alive.
uint32_t ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return kScriptingGCHandleNone;
    const VortanGCHandle handle = VortanApiGCHandleNew(object, true);
    return handle != 0 ? handle : kScriptingGCHandleNone; // 0: out of memory
}

void ScriptingGCHandleFree(uint32_t handle)
{
    if (handle != kScriptingGCHandleNone)
        VortanApiGCHandleFree(handle);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(uint32_t handle)
{
    return handle != kScriptingGCHandleNone ? VortanApiGCHandleGetTarget(handle) : nullptr;
}

int ScriptingGCHandleCount()
{
    return VortanApiGCHandleCount();
}
