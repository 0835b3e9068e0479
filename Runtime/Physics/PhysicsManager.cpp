#include "Runtime/Physics/PhysicsManager.h"

TAVIX_IMPLEMENT_OBJECT(PhysicsManager, 55)
