#version 300 es
#define TILT_QUALITY 0
#define TILT_IRIS 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "TiltShiftBody.glsl"
#endif
