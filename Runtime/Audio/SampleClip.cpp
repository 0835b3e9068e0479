#include "Runtime/Audio/SampleClip.h"

TAVIX_IMPLEMENT_OBJECT(SampleClip, 271)
