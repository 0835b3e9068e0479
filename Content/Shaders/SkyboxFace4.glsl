#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _UpTex;
#define SKY_FACE_TEXTURE _UpTex
#endif
#include "SkyboxFaceBody.glsl"
