#include "Runtime/Physics/CapsuleCollider.h"

TAVIX_IMPLEMENT_OBJECT(CapsuleCollider, 136)
