#include "Runtime/Audio/AudioClip.h"

TAVIX_IMPLEMENT_OBJECT(AudioClip, 83)
