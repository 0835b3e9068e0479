#version 300 es
#define SHAFT_PASS 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "LightShaftsBody.glsl"
#endif
