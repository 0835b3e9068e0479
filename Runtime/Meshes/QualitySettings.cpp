#include "Runtime/Meshes/QualitySettings.h"

TAVIX_IMPLEMENT_OBJECT(QualitySettings, 47)
