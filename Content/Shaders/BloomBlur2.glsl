#version 300 es
#define STREAK_PASS 2
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "BloomStreakInputs.glsl"
#include "StreakBody.glsl"
#endif
