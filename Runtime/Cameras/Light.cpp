#include "Runtime/Cameras/Light.h"

TAVIX_IMPLEMENT_OBJECT(Light, 108)
