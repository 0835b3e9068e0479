#include "Runtime/Objects/Behaviour.h"

TAVIX_IMPLEMENT_OBJECT(Behaviour, 8, .isAbstract = true)
