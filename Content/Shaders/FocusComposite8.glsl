#version 300 es
#define FOCUS_PASS 8
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FocusCompositeBody.glsl"
#endif
