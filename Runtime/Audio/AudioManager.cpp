#include "Runtime/Audio/AudioManager.h"

TAVIX_IMPLEMENT_OBJECT(AudioManager, 11)
