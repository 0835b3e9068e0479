#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void PlayerEarlyInit(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    ChooseGfxThreadingMode();
    RecordMainThreadID();
    InitializeMemory();
    CreateFileSystem();
    RunInitCallbacks();
}

void PlayerFinalCleanup()
{
    RunCleanupCallbacks();
    DestroyFileSystem();
    GetMemoryManager().EndOfFrame(true);
    CleanupMemory();
}
