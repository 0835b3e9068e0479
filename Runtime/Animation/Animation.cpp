#include "Runtime/Animation/Animation.h"

TAVIX_IMPLEMENT_OBJECT(Animation, 111)
