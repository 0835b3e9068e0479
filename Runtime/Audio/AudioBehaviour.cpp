/*
 * Registers AudioBehaviour as an abstract object class under ClassID 180.
 */
#include "Runtime/Audio/AudioBehaviour.h"

TAVIX_IMPLEMENT_OBJECT(AudioBehaviour, 180, .isAbstract = true)
