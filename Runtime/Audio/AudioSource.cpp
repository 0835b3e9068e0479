#include "Runtime/Audio/AudioSource.h"

TAVIX_IMPLEMENT_OBJECT(AudioSource, 82)
