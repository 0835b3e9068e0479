#version 300 es
#define MOTION_PASS 1
#define MOTION_SAMPLES 12
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "MotionBlurBody.glsl"
#endif
