#version 300 es
// Two-pass antialiasing, first pass: the luminance into alpha.
#define TWO_PASS 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "TwoPassAntialiasBody.glsl"
#endif
