#include "Runtime/GI/LightProbes.h"

TAVIX_IMPLEMENT_OBJECT(LightProbes, 258)
