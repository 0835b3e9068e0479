#version 300 es
#define SWIRL_VORTEX 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "SwirlBody.glsl"
#endif
