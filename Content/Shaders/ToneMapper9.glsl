#version 300 es
#define TONE_PASS 9
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "ToneMapperBody.glsl"
#endif
