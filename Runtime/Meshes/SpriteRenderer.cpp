/*
 * Registers the sprite renderer under ClassID 212.
 */
#include "Runtime/Meshes/SpriteRenderer.h"

TAVIX_IMPLEMENT_OBJECT(SpriteRenderer, 212)
