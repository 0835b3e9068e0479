#include "Runtime/Cameras/FlareLayer.h"

TAVIX_IMPLEMENT_OBJECT(FlareLayer, 124)
