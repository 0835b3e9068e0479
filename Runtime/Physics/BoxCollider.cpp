#include "Runtime/Physics/BoxCollider.h"

TAVIX_IMPLEMENT_OBJECT(BoxCollider, 65)
