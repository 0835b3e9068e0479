/*
 * Registers the line renderer's type with the object system under ClassID 120.
 */
#include "Runtime/Meshes/LineRenderer.h"

TAVIX_IMPLEMENT_OBJECT(LineRenderer, 120)
