#version 300 es
// The colour through the lookup volume, the picture in gamma colour space.
#define VOLUME_LINEAR 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "VolumeLookupBody.glsl"
#endif
