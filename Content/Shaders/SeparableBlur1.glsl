#version 300 es
#define BLUR_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "SeparableBlurBody.glsl"
#endif
