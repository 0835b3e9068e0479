#version 300 es
#define GRAIN_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FilmGrainWeights.glsl"
#include "FilmGrainBody.glsl"
#endif
