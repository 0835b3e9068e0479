#version 300 es
#define SWIRL_VORTEX 0
#include "SwirlBody.glsl"
