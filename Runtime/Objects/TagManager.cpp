#include "Runtime/Objects/TagManager.h"

TAVIX_IMPLEMENT_OBJECT(TagManager, 78)
