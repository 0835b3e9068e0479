#include "Runtime/Cameras/Camera.h"

TAVIX_IMPLEMENT_OBJECT(Camera, 20)
