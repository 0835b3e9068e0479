#pragma once

// The GLES tests' and benchmarks' shared program texts, positions through the MVP matrix.

// A colour from the "_Color" property.
inline constexpr const char* kSolidColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// The vertices' own colours.
inline constexpr const char* kVertexColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 color;
uniform mat4 glstate_matrix_mvp;
void main() { color = in_COLOR0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
)";
