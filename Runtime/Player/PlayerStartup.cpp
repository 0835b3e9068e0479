/*
 * Starts the runtime and shuts it down in two fixed sequences. The batch-delete thread and the
 * file system exist before the init callbacks run and go away only after the cleanup callbacks
 * have finished.
 */
#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"

void PlayerEarlyInit(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    ChooseGfxThreadingMode();
    RecordMainThreadID();
    InitializeMemory();
    StartBatchDeleteThread();
    UnloadUnusedAssetsOperation::SetCollectFunction(UnloadUnusedAssets);
    CreateFileSystem();
    RunInitCallbacks();
}

void PlayerFinalCleanup()
{
    // Stopped before the cleanup callbacks but destroyed after them, so the manager object still
    // exists while they run.
    StopPreloadManager();
    RunCleanupCallbacks();
    DestroyPreloadManager();
    StopBatchDeleteThread();
    DestroyFileSystem();
    GetMemoryManager().EndOfFrame(true);
    CleanupMemory();
}
