#version 300 es
#define GRAIN_PASS 0
#ifdef VERTEX
#include "NoiseGridVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FilmGrainWeights.glsl"
#include "FilmGrainBody.glsl"
#endif
