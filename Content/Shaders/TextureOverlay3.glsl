#version 300 es
#define OVERLAY_MODE 3
#include "TextureOverlayBody.glsl"
