#include "Runtime/Objects/Transform.h"

TAVIX_IMPLEMENT_OBJECT(Transform, 4)
