#version 300 es
#define BLEND_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "BloomBlendBody.glsl"
#endif
