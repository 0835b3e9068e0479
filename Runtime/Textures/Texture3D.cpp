#include "Runtime/Textures/Texture3D.h"

TAVIX_IMPLEMENT_OBJECT(Texture3D, 117)
