#include "Runtime/Particles/ParticleSystemRenderer.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystemRenderer, 199)
