/*
 * Registers MeshRenderer under class ID 23, with Renderer as its base.
 */
#include "Runtime/Meshes/MeshRenderer.h"

TAVIX_IMPLEMENT_OBJECT(MeshRenderer, 23)
