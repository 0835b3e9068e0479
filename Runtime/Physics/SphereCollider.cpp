#include "Runtime/Physics/SphereCollider.h"

TAVIX_IMPLEMENT_OBJECT(SphereCollider, 135)
