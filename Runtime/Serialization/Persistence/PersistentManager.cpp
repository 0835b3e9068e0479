/*
 * Keeps one process-wide manager pointer, null until set; the setter neither owns nor deletes it.
 */
#include "Runtime/Serialization/Persistence/PersistentManager.h"

namespace
{
PersistentManager* g_PersistentManager = nullptr;
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    g_PersistentManager = manager;
}
