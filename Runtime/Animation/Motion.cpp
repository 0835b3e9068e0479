#include "Runtime/Animation/Motion.h"

TAVIX_IMPLEMENT_OBJECT(Motion, 207, .isAbstract = true)
