#include "Runtime/Textures/Texture2DArray.h"

TAVIX_IMPLEMENT_OBJECT(Texture2DArray, 187)
