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
#ifdef SPOT
uniform lowp sampler2D _LightTexture0;
// Ahead of the light and inside the cone's disc, the cookie's value there; nothing elsewhere.
mediump float SpotCone(highp vec4 lightCoordinate)
{
    if (lightCoordinate.w <= 0.0)
        return 0.0;
    highp vec2 onCookie = lightCoordinate.xy / lightCoordinate.w;
    if (dot(onCookie, onCookie) > 0.25)
        return 0.0;
    return texture(_LightTexture0, onCookie + 0.5).a;
}
#endif
#ifdef SHADOWS_DEPTH
// A spot light's map: one perspective matrix.
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 tavix_WorldToShadow0;
uniform highp vec4 _LightShadowData;
mediump float ShadowAttenuation(highp vec3 p)
{
    highp vec4 coord = tavix_WorldToShadow0 * vec4(p, 1.0);
    if (coord.w <= 0.0)
        return 1.0;
    mediump float lit = textureProj(_ShadowMapTexture, coord);
    return _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
}
#elif defined(SHADOWS_CUBE)
// A point light's distance cube: the stored distance against this point's, less a small share.
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
mediump float ShadowAttenuation(highp vec3 p)
{
    highp vec3 toPoint = p - _LightPositionRange.xyz;
    highp vec4 encoded = texture(_ShadowMapTexture, toPoint);
    highp float stored = dot(encoded, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(toPoint) * _LightPositionRange.w;
    mediump float lit = stored >= distance * 0.97 ? 1.0 : 0.0;
    return _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
}
#else
mediump float ShadowAttenuation(highp vec3 p)
{
    return 1.0;
}
#endif
void main()
{
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w);
    mediump float attenuation = 1.0;
#ifndef DIRECTIONAL
    highp vec4 lightCoordinate = _LightMatrix0 * vec4(worldPosition, 1.0);
    attenuation = clamp(1.0 - dot(lightCoordinate.xyz, lightCoordinate.xyz), 0.0, 1.0);
#endif
#ifdef SPOT
    attenuation *= SpotCone(lightCoordinate);
#endif
    mediump float diffuse = max(0.0, dot(normalize(worldNormal), toLight)) * attenuation * ShadowAttenuation(worldPosition);
    fragmentColor = vec4(ApplyFog(_Color.rgb * _LightColor0.rgb * diffuse, vec3(0.0)), 0.0);
}
#endif
