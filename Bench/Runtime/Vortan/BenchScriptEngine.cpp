/*
 * Brings up the type registry, the script runtime and, on request, a script manager. Each step has
 * its own check, so the two functions can be called repeatedly and in either order.
 */
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"

void BehaviourBench::StartBenchScriptRuntime()
{
    // Registration comes first, because the later steps work on the registered types.
    if (GetTypeRegistry().GetNumberedTypeCount() == 0)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
    }
    const char* const arguments[] = {"", nullptr};
    if (!VortanApiIsInitialized()) // the domain object exists before the runtime is up
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments);
}

void BehaviourBench::StartBenchEngineImage()
{
    StartBenchScriptRuntime();
    if (GetVortanManager() == nullptr)
    {
        VortanManager* manager = NewObject<VortanManager>();
        // The names are filled in before OnAfterLoad, so they are in place when it runs.
        manager->GetAssemblyNames() = {"TavixEngine.dll"};
        manager->OnAfterLoad(0);
    }
}
