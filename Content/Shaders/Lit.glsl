#version 300 es
// Diffuse lighting, base pass: the main directional light per pixel, the ambient harmonics and up to
// four vertex lights per vertex. The main light's shadow comes from its cascaded map (SHADOWS_DEPTH,
// the cascade picked by split sphere or by view distance) or from a screen-space mask (SHADOWS_SCREEN).

#include "LitAmbient.glsl"

// A renderer lit through a probe proxy volume reads its harmonics per fragment from the volume's
// texture instead of the probe blend handed to every vertex.
uniform highp vec4 tavix_ProbeVolumeParams;

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
#ifdef VERTEXLIGHT_ON
uniform highp vec4 tavix_4LightPosX0;
uniform highp vec4 tavix_4LightPosY0;
uniform highp vec4 tavix_4LightPosZ0;
uniform mediump vec4 tavix_4LightAtten0;
uniform mediump vec4 tavix_LightColor0;
uniform mediump vec4 tavix_LightColor1;
uniform mediump vec4 tavix_LightColor2;
uniform mediump vec4 tavix_LightColor3;
#endif
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out mediump vec3 vertexLight;
#ifdef SHADOWS_SCREEN
out highp vec4 screenPosition;
#endif
#include "FogVertex.glsl"

void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (tavix_ObjectToWorld * in_POSITION0).xyz;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
    vertexLight = tavix_ProbeVolumeParams.x == 1.0 ? vec3(0.0) : AmbientHarmonics(worldNormal);
    WriteFogDepth(vec4(worldPosition, 1.0));
#ifdef SHADOWS_SCREEN
    screenPosition = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
#endif
#ifdef VERTEXLIGHT_ON
    highp vec4 toX = tavix_4LightPosX0 - worldPosition.x;
    highp vec4 toY = tavix_4LightPosY0 - worldPosition.y;
    highp vec4 toZ = tavix_4LightPosZ0 - worldPosition.z;
    highp vec4 squared = max(toX * toX + toY * toY + toZ * toZ, vec4(1e-6));
    highp vec4 facing = max(vec4(0.0), (toX * worldNormal.x + toY * worldNormal.y + toZ * worldNormal.z) * inversesqrt(squared));
    mediump vec4 amount = facing / (1.0 + squared * tavix_4LightAtten0);
    vertexLight += tavix_LightColor0.rgb * amount.x + tavix_LightColor1.rgb * amount.y + tavix_LightColor2.rgb * amount.z +
                   tavix_LightColor3.rgb * amount.w;
#endif
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform mediump vec4 tavix_FogColor;
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in mediump vec3 vertexLight;
out lowp vec4 fragmentColor;
#include "FogFragment.glsl"

uniform highp vec4 tavix_ProbeVolumeMin;
uniform highp vec4 tavix_ProbeVolumeSizeInv;
uniform highp mat4 tavix_ProbeVolumeWorldToObject;
uniform highp sampler3D tavix_ProbeVolumeSH;
// Each row of the volume's texture holds the red, green and blue first-order harmonics in its first
// three quarters, one texel per sample.
mediump vec3 ProbeVolumeHarmonics(highp vec3 p, mediump vec3 n)
{
    if (tavix_ProbeVolumeParams.y == 1.0)
        p = (tavix_ProbeVolumeWorldToObject * vec4(p, 1.0)).xyz;
    highp vec3 uvw = (p - tavix_ProbeVolumeMin.xyz) * tavix_ProbeVolumeSizeInv.xyz;
    highp float halfTexel = 0.5 * tavix_ProbeVolumeParams.z;
    uvw.x = clamp(uvw.x * 0.25, halfTexel, 0.25 - halfTexel);
    mediump vec4 n1 = vec4(n, 1.0);
    mediump float r = dot(texture(tavix_ProbeVolumeSH, uvw), n1);
    mediump float g = dot(texture(tavix_ProbeVolumeSH, uvw + vec3(0.25, 0.0, 0.0)), n1);
    mediump float b = dot(texture(tavix_ProbeVolumeSH, uvw + vec3(0.5, 0.0, 0.0)), n1);
    return LinearToGammaSpace(max(vec3(0.0), vec3(r, g, b)));
}

#if defined(SHADOWS_DEPTH)
uniform highp mat4 tavix_MatrixV;
highp float ShadowViewDepth(highp vec3 p)
{
    return -(tavix_MatrixV * vec4(p, 1.0)).z;
}
#include "DirectionalShadowMap.glsl"
#elif defined(SHADOWS_SCREEN)
uniform mediump sampler2D _ShadowMapTexture;
in highp vec4 screenPosition;
mediump float ShadowAttenuation(highp vec3 p)
{
    return texture(_ShadowMapTexture, screenPosition.xy / screenPosition.w).r;
}
#else
mediump float ShadowAttenuation(highp vec3 p)
{
    return 1.0;
}
#endif

void main()
{
    mediump vec3 light = vertexLight;
    if (tavix_ProbeVolumeParams.x == 1.0)
        light += ProbeVolumeHarmonics(worldPosition, normalize(worldNormal));
#ifdef DIRECTIONAL
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w);
    light += _LightColor0.rgb * max(0.0, dot(normalize(worldNormal), toLight)) * ShadowAttenuation(worldPosition);
#endif
    fragmentColor = vec4(ApplyFog(_Color.rgb * light, tavix_FogColor.rgb), _Color.a);
}
#endif
