#include "Runtime/Meshes/TrailRenderer.h"

TAVIX_IMPLEMENT_OBJECT(TrailRenderer, 96)
