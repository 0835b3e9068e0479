#include "Runtime/Cameras/GraphicsSettings.h"

TAVIX_IMPLEMENT_OBJECT(GraphicsSettings, 30)
