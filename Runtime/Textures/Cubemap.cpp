#include "Runtime/Textures/Cubemap.h"

TAVIX_IMPLEMENT_OBJECT(Cubemap, 89)
