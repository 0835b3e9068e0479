/*
 * Registers the PhysicMaterial type, whose accessors are inline in its header.
 */
#include "Runtime/Physics/PhysicMaterial.h"

TAVIX_IMPLEMENT_OBJECT(PhysicMaterial, 134)
