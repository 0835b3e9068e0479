#version 300 es
#define FRAMES_PASS 4
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FilmGrainWeights.glsl"
#include "FilmGrainFramesBody.glsl"
#endif
