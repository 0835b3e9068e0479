#version 300 es
// The replacement that clears the velocity of the layers the motion blur skips.
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(0.0);
}
#endif
