#version 300 es
// Four taps of a cone, placed by the multi-tap blit in the four texture coordinates, averaged.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
in highp vec2 in_TEXCOORD3;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 taps[4];
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    taps[0] = in_TEXCOORD0;
    taps[1] = in_TEXCOORD1;
    taps[2] = in_TEXCOORD2;
    taps[3] = in_TEXCOORD3;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D _MainTex;
in highp vec2 taps[4];
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = 0.25 * (texture(_MainTex, taps[0]) + texture(_MainTex, taps[1]) + texture(_MainTex, taps[2]) + texture(_MainTex, taps[3]));
}
#endif
