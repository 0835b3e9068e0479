#version 300 es
#define OVERLAY_MODE 0
#include "TextureOverlayBody.glsl"
