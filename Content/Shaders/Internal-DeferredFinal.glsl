#version 300 es
// Deferred shading, final pass: the low-dynamic-range light target's exp2(-light) decoded into the
// camera target, over the pixels the G-buffer covered (the stencil's non-background mark).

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
uniform mediump sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(-log2(max(texture(_MainTex, uv).rgb, vec3(1.0 / 65536.0))), 1.0);
}
#endif
