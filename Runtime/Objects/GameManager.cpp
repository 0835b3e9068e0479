/*
 * Empties a manager's slots in the manager table before its destruction and names managers by
 * class.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(GameManager, 9, .isAbstract = true)
TAVIX_IMPLEMENT_OBJECT(GlobalGameManager, 6, .isAbstract = true)
TAVIX_IMPLEMENT_OBJECT(LevelGameManager, 3, .isAbstract = true)

void GameManager::CleanupBeforeDestroy()
{
    ManagerSlotTable& table = GetManagerSlotTable();
    // Does not stop at the first match, since several slots may hold one manager.
    for (GameManager*& manager : table.managers)
    {
        if (manager == this)
            manager = nullptr;
    }
}

const char* GameManager::GetName() const
{
    return GetType()->className;
}
