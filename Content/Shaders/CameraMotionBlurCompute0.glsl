#version 300 es
// The variant of devices with compute: the same reductions, twice the reconstruction taps.
#define MOTION_PASS 2
#define MOTION_SAMPLES 24
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "MotionBlurBody.glsl"
#endif
