#include "Fuzz/Common/FuzzEngine.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/PlayerStartup.h"

void FuzzEngineInitialize()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;

    static char program[] = "tavix-fuzz";
    static char* argv[] = {program, nullptr};
    PlayerEarlyInit(1, argv);
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
    // Every rejected input logs an error; printing them all would drown the fuzzer's report.
    SetConsoleOutputStream(nullptr);
}
