#version 300 es
// Two-pass antialiasing, second pass: the edge blend, then sharpened.
#define TWO_PASS 2
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "TwoPassAntialiasBody.glsl"
#endif
