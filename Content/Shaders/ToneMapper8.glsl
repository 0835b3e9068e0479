#version 300 es
#define TONE_PASS 8
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "ToneMapperBody.glsl"
#endif
