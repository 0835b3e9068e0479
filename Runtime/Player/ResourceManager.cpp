#include "Runtime/Player/ResourceManager.h"

TAVIX_IMPLEMENT_OBJECT(ResourceManager, 147)
