#version 300 es
// What a shader the device cannot run draws with: flat magenta.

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
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
