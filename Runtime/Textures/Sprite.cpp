#include "Runtime/Textures/Sprite.h"

TAVIX_IMPLEMENT_OBJECT(Sprite, 213)
