#include "Runtime/Cameras/GUILayer.h"

TAVIX_IMPLEMENT_OBJECT(GUILayer, 92)
