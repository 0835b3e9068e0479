#version 300 es
#define OBSCURANCE_PASS 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "ObscuranceBody.glsl"
#endif
