#version 300 es
// One face of a cube map copied from another at a (possibly fractional) mip level.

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
precision highp float;
uniform mediump samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 direction;
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = textureLod(_MainTex, direction, _Level);
}
#endif
