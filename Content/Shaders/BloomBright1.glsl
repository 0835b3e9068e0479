#version 300 es
#define BRIGHT_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "BloomBrightBody.glsl"
#endif
