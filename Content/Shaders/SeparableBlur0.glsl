#version 300 es
#define BLUR_PASS 0
#include "SeparableBlurBody.glsl"
