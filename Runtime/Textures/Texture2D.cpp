#include "Runtime/Textures/Texture2D.h"

TAVIX_IMPLEMENT_OBJECT(Texture2D, 28)
