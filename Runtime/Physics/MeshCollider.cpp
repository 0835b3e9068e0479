#include "Runtime/Physics/MeshCollider.h"

TAVIX_IMPLEMENT_OBJECT(MeshCollider, 64)
