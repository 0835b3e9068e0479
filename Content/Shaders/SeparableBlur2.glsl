#version 300 es
#define BLUR_PASS 2
#include "SeparableBlurBody.glsl"
