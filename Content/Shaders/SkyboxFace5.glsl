#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _DownTex;
#define SKY_FACE_TEXTURE _DownTex
#endif
#include "SkyboxFaceBody.glsl"
