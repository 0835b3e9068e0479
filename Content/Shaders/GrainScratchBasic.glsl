#version 300 es
#define SCRATCH_COLOUR 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "GrainScratchBody.glsl"
#endif
