/*
 * Holds the process-wide persistence manager and preload-list reader, both null until installed
 * and read without any locking.
 */
#include "Runtime/Objects/PersistentManager.h"

namespace
{
PersistentManager* g_PersistentManager = nullptr;
PreloadListReader g_PreloadListReader = nullptr;
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    g_PersistentManager = manager;
}

void SetPreloadListReader(PreloadListReader reader)
{
    g_PreloadListReader = reader;
}

bool CopyPreloadListAssets(const Object& object, dynamic_array<int>& instanceIDs)
{
    // False means either that no reader is installed or that the reader itself answered false.
    return g_PreloadListReader != nullptr && g_PreloadListReader(object, instanceIDs);
}
