#include "Runtime/Meshes/Renderer.h"

TAVIX_IMPLEMENT_OBJECT(Renderer, 25, .isAbstract = true)
