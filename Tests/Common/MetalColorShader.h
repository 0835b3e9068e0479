#pragma once

// The Metal layer's test shader: a position and a colour per vertex, the colour written as it comes.
const char* const kMetalColorShader = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 color;
void main() { gl_Position = vec4(inPosition, 1.0); color = inColor; }
#endif
#ifdef FRAGMENT
layout(location = 0) in vec4 color;
layout(location = 0) out vec4 outColor;
void main() { outColor = color; }
#endif
)";

// One vertex of that shader's layout.
struct MetalColorVertex
{
    float x, y, z;
    float r, g, b, a;
};
