#version 300 es
// Flat colour: every fragment takes _Color, under the scene's fog.

#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
#include "FogVertex.glsl"
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    WriteFogDepth(tavix_ObjectToWorld * in_POSITION0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform mediump vec4 tavix_FogColor;
out lowp vec4 fragmentColor;
#include "FogFragment.glsl"
void main()
{
    fragmentColor = vec4(ApplyFog(_Color.rgb, tavix_FogColor.rgb), _Color.a);
}
#endif
