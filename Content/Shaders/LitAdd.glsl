#version 300 es
// Diffuse lighting, additional pass: one more light per pixel, added. A point or spot light fades out
// at its range (the light matrix maps its range to the unit sphere); a spot light keeps to its cone (the
// matrix projects the cone onto the cookie's unit square, the cookie's disc) and its cookie shapes it;
// its shadow map darkens it (SHADOWS_DEPTH). Fog fades the added light towards black.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out highp vec3 worldNormal;
out highp vec3 worldPosition;
#include "FogVertex.glsl"
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (tavix_ObjectToWorld * in_POSITION0).xyz;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
    WriteFogDepth(vec4(worldPosition, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 worldNormal;
in highp vec3 worldPosition;
out lowp vec4 fragmentColor;
#include "FogFragment.glsl"
#include "LitLocalLight.glsl"
void main()
{
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w);
    mediump float diffuse = max(0.0, dot(normalize(worldNormal), toLight)) * LocalLightFalloff(worldPosition) *
                            ShadowAttenuation(worldPosition);
    fragmentColor = vec4(ApplyFog(_Color.rgb * _LightColor0.rgb * diffuse, vec3(0.0)), 0.0);
}
#endif
