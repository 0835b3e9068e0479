#version 300 es
// Each fragment takes the colour interpolated between its triangle's vertex colours: gradients drawn
// by recolouring a mesh's vertices.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
in lowp vec4 color;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = color;
}
#endif
