#include "Runtime/Audio/AudioListener.h"

TAVIX_IMPLEMENT_OBJECT(AudioListener, 81)
