#include "Runtime/Vortan/ScriptingRuntime.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptBridgeHooksInstall.h"
#include "Runtime/Vortan/ScriptingLogException.h"

namespace
{
constexpr const char* kRootDomainName = "VORTAN Root Domain";
constexpr const char* kInitFailedText = "VORTAN intialization failed";

// An exception out of a per-frame direct call is logged as the invoke path logs it, against the
// behaviour whose id the call carries.
void LogDirectCallException(System::Exception* exception, int32_t behaviourID)
{
    ScriptingLogException(exception, behaviourID, nullptr);
}
} // namespace

bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    RegisterAllInternalCalls();
    VortanApiSetUnhandledExceptionPolicy(0);
    VortanApiSetDirectCallExceptionHook(&LogDirectCallException);
    VortanApiSetCommandLineArguments(argc, argv, 0);
    VortanApiSetConfigDir(configFolder);
    VortanApiSetDataDir(dataFolder);
    // A runtime that did not come up is a failed start, never reported as success.
    if (VortanApiInit(kRootDomainName) == nullptr || !VortanApiIsInitialized())
        return false;
    InstallScriptBridgeHooks();
    return true;
}

void ShutdownScriptingRuntime()
{
    RemoveScriptBridgeHooks();
    SetStackTraceCallback(nullptr);
    VortanApiSetDirectCallExceptionHook(nullptr);
    VortanApiShutdown();
}

bool InitializeScriptRuntime(const char* assemblyFolder, const char* configFolder)
{
    const char* const arguments[] = {"", nullptr};
    if (StartScriptingRuntime(configFolder, assemblyFolder, 1, arguments))
        return true;
    ConsolePrintf("   %s\n", kInitFailedText);
    return false;
}

void CleanupScriptRuntime()
{
    ShutdownScriptingRuntime();
}
