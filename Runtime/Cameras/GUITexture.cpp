#include "Runtime/Cameras/GUITexture.h"

TAVIX_IMPLEMENT_OBJECT(GUITexture, 131)
