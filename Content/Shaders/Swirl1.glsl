#version 300 es
#define SWIRL_VORTEX 1
#include "SwirlBody.glsl"
