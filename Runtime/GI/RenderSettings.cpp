#include "Runtime/GI/RenderSettings.h"

TAVIX_IMPLEMENT_OBJECT(RenderSettings, 104)
