#version 300 es
// Channel curves blended towards the far curves by scene depth, then saturation.
#define CURVES_DEPTH 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "CurvesBody.glsl"
#endif
