#version 300 es
// Luminance-edge blend with taps 3 texel(s) out.
#define EDGE_REACH 3.0
#define THRESHOLD_MIN 0.05
#define THRESHOLD 0.2
#define SHARPNESS 4.0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeBlendBody.glsl"
#endif
