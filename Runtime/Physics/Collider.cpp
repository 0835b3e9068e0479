#include "Runtime/Physics/Collider.h"

TAVIX_IMPLEMENT_OBJECT(Collider, 56, .isAbstract = true)
