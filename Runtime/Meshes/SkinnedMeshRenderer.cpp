/*
 * Registers the skinned mesh renderer under ClassID 137.
 */
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

TAVIX_IMPLEMENT_OBJECT(SkinnedMeshRenderer, 137)
