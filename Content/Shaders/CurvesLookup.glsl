#version 300 es
// Channel curves through their lookup rows, then saturation.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "CurvesBody.glsl"
#endif
