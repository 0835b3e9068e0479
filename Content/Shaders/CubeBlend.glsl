#version 300 es
// One face of a cube map: the mix of two cube maps at one mip level.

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
uniform mediump samplerCube _TexA;
uniform mediump samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
in highp vec3 direction;
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = mix(textureLod(_TexA, direction, _Level), textureLod(_TexB, direction, _Level), _value);
}
#endif
