#include "Runtime/Cameras/GUIElement.h"

TAVIX_IMPLEMENT_OBJECT(GUIElement, 133, .isAbstract = true)
