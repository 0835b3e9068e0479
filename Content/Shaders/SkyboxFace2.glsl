#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _LeftTex;
#define SKY_FACE_TEXTURE _LeftTex
#endif
#include "SkyboxFaceBody.glsl"
