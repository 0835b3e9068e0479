#include "Runtime/Textures/Texture.h"

TAVIX_IMPLEMENT_OBJECT(Texture, 27, .isAbstract = true)
