#include "Runtime/Animation/Animator.h"

TAVIX_IMPLEMENT_OBJECT(Animator, 95)
