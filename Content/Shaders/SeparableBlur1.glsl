#version 300 es
#define BLUR_PASS 1
#include "SeparableBlurBody.glsl"
