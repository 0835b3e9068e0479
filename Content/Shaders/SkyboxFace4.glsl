#version 300 es
#define SKY_FACE_TEXTURE _UpTex
#include "SkyboxFaceBody.glsl"
