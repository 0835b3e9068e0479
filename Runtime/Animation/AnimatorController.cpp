#include "Runtime/Animation/AnimatorController.h"

TAVIX_IMPLEMENT_OBJECT(AnimatorController, 91)
