#version 300 es
// Texture times tint, under the scene's fog; the texture's tiling and offset come from _MainTex_ST.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
#include "FogVertex.glsl"
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    WriteFogDepth(tavix_ObjectToWorld * in_POSITION0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 tavix_FogColor;
in highp vec2 uv;
out lowp vec4 fragmentColor;
#include "FogFragment.glsl"
void main()
{
    lowp vec4 color = texture(_MainTex, uv) * _Color;
    fragmentColor = vec4(ApplyFog(color.rgb, tavix_FogColor.rgb), color.a);
}
#endif
