/*
 * Binds LightmapSettings to the object system under class ID 157.
 */
#include "Runtime/Meshes/LightmapSettings.h"

TAVIX_IMPLEMENT_OBJECT(LightmapSettings, 157)
