#version 300 es
#define ABERRATION_PASS 2
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "ChromaticAberrationBody.glsl"
#endif
