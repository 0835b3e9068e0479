#version 300 es
#define FOCUS_BLUR 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "FocusBlurBody.glsl"
#endif
