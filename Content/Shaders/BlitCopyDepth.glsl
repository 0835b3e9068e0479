#version 300 es
// A full-screen copy of a depth texture into the depth buffer of the target.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec2 uv;
out highp vec4 fragmentColor;
void main()
{
    highp float depth = texture(_MainTex, uv).r;
    gl_FragDepth = depth;
    fragmentColor = vec4(depth);
}
#endif
