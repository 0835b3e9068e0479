#version 300 es
#define BLUR_PASS 3
#include "SeparableBlurBody.glsl"
