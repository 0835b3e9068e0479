#version 300 es
#define STREAK_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "LegacyStreakInputs.glsl"
#include "StreakBody.glsl"
#endif
