#version 300 es
#define BLUR_PASS 4
#include "SeparableBlurBody.glsl"
