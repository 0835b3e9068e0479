#include "Runtime/Animation/RuntimeAnimatorController.h"

TAVIX_IMPLEMENT_OBJECT(RuntimeAnimatorController, 93, .isAbstract = true)
