#include "Runtime/Particles/ParticleSystem.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystem, 198)
