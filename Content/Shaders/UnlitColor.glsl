#version 300 es
// Flat colour: every fragment takes _Color.

#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = _Color;
}
#endif
