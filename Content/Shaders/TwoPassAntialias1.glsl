#version 300 es
// Two-pass antialiasing, second pass: the edge blend.
#define TWO_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "TwoPassAntialiasBody.glsl"
#endif
