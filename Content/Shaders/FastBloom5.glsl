#version 300 es
#define FAST_PASS 5
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FastBloomBody.glsl"
#endif
