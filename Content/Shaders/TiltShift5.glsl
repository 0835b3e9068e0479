#version 300 es
#define TILT_QUALITY 2
#define TILT_IRIS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "TiltShiftBody.glsl"
#endif
