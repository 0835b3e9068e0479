#version 300 es
// The sky from a cube map, looked up along each sphere vertex's direction, times the tint.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 direction;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    direction = in_TEXCOORD0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump samplerCube _Tex;
uniform lowp vec4 _Tint;
in highp vec3 direction;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = texture(_Tex, direction) * _Tint;
}
#endif
