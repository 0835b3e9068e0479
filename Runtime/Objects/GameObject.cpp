#include "Runtime/Objects/GameObject.h"

TAVIX_IMPLEMENT_OBJECT(GameObject, 1)
