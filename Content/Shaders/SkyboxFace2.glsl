#version 300 es
#define SKY_FACE_TEXTURE _LeftTex
#include "SkyboxFaceBody.glsl"
