#include "Runtime/Objects/GameManager.h"

TAVIX_IMPLEMENT_OBJECT(GameManager, 9, .isAbstract = true)
TAVIX_IMPLEMENT_OBJECT(GlobalGameManager, 6, .isAbstract = true)
TAVIX_IMPLEMENT_OBJECT(LevelGameManager, 3, .isAbstract = true)
