#include "Runtime/GI/RenderSettings.h"

#include "Runtime/Textures/BuiltinTextures.h"

// The graphics-initialisation callback makes the built-in textures once the device exists.
TAVIX_IMPLEMENT_OBJECT(RenderSettings, 104, .postInitialize = &CreateBuiltinTextures)
