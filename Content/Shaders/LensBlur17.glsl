#version 300 es
#define DOF_PASS 17
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "LensBlurBody.glsl"
#endif
