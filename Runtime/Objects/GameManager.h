#pragma once

#include "Runtime/Objects/Object.h"

// The base of the engine's managers. Each manager sits in its fixed slot of the manager table
// (ManagerSlots.h); destroying it empties every slot that holds it.
class GameManager : public Object
{
    TAVIX_DECLARE_OBJECT(GameManager, Object)

public:
    GameManager(MemoryLabel label, ObjectCreationMode /*mode*/) : Object(label) {}

    // Managers that override this call GameManager::CleanupBeforeDestroy from there.
    void CleanupBeforeDestroy() override;
    const char* GetName() const override;

    virtual bool ManagerQueryHook() { return true; }
    // Called on the networking managers (slots 13, 14) when the application quits.
    virtual void OnApplicationQuitHook() {}
    // Called on the networking managers every frame while the player runs.
    virtual void NetworkUpdateHook() {}
};

// A manager that lives for the whole process, loaded from the global managers file.
class GlobalGameManager : public GameManager
{
    TAVIX_DECLARE_OBJECT(GlobalGameManager, GameManager)

public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

// A manager that belongs to one scene; it takes its slot (24-27) while its scene is the active one.
class LevelGameManager : public GameManager
{
    TAVIX_DECLARE_OBJECT(LevelGameManager, GameManager)

public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};
