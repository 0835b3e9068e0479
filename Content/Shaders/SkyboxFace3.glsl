#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _RightTex;
#define SKY_FACE_TEXTURE _RightTex
#endif
#include "SkyboxFaceBody.glsl"
