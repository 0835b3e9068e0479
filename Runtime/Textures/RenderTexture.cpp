#include "Runtime/Textures/RenderTexture.h"

TAVIX_IMPLEMENT_OBJECT(RenderTexture, 84)
