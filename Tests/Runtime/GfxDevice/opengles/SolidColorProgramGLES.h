#pragma once

// A colour from the "_Color" property over positions through the MVP matrix: the GLES tests' and
// benchmarks' shared program text.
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
