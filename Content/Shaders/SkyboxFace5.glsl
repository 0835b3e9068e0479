#version 300 es
#define SKY_FACE_TEXTURE _DownTex
#include "SkyboxFaceBody.glsl"
