#include "Runtime/Objects/NamedObject.h"

TAVIX_IMPLEMENT_OBJECT(NamedObject, 130, .isAbstract = true)
