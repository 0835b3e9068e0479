#pragma once

#include "Runtime/Objects/Object.h"

// The base of the engine's managers. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class GameManager : public Object
{
    TAVIX_DECLARE_OBJECT(GameManager, Object)

public:
    GameManager(MemoryLabel label, ObjectCreationMode /*mode*/) : Object(label) {}
};

// A manager that lives for the whole process. Registered with its ClassID and base only: its fields and
// behaviour arrive with its subsystem.
class GlobalGameManager : public GameManager
{
    TAVIX_DECLARE_OBJECT(GlobalGameManager, GameManager)

public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

// A manager that belongs to one scene. Registered with its ClassID and base only: its fields and behaviour
// arrive with its subsystem.
class LevelGameManager : public GameManager
{
    TAVIX_DECLARE_OBJECT(LevelGameManager, GameManager)

public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};
