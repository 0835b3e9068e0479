#include "Runtime/Animation/AnimationClip.h"

TAVIX_IMPLEMENT_OBJECT(AnimationClip, 74)
