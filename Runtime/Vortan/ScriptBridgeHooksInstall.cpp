#include "Runtime/Vortan/ScriptBridgeHooksInstall.h"

#include <cstdint>
#include <initializer_list>

#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
// The script side learns of scene events only while a script domain runs.
void InvokeSceneScriptMethod(ScriptingMethod* CoreScriptingClasses::* member, std::initializer_list<int32_t> arguments)
{
    if (ScriptingDomainGet() != nullptr)
        ScriptingInvokeStaticWithInts(GetCoreScriptingClasses().*member, arguments);
}

// The managed scene value is a struct around the handle, so the handle is passed as it.
void SceneLoaded(int sceneHandle, int loadMode)
{
    InvokeSceneScriptMethod(&CoreScriptingClasses::sceneManagerInternalSceneLoaded, {sceneHandle, loadMode});
}

void SceneUnloaded(int sceneHandle)
{
    InvokeSceneScriptMethod(&CoreScriptingClasses::sceneManagerInternalSceneUnloaded, {sceneHandle});
}

void ActiveSceneChanged(int previousHandle, int activeHandle)
{
    InvokeSceneScriptMethod(&CoreScriptingClasses::sceneManagerInternalActiveSceneChanged, {previousHandle, activeHandle});
}

void AttachThread()
{
    ScriptingAttachCurrentThread(ScriptingDomainGet());
}

void DetachThread()
{
    ScriptingDetachCurrentThread();
}

const ScriptBridgeHooks kScriptBridgeHooks{&SceneLoaded, &SceneUnloaded, &ActiveSceneChanged, &AttachThread, &DetachThread};
} // namespace

void InstallScriptBridgeHooks()
{
    SetScriptBridgeHooks(&kScriptBridgeHooks);
}

void RemoveScriptBridgeHooks()
{
    SetScriptBridgeHooks(nullptr);
}
