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
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 tavix_WorldToShadow0;
uniform highp mat4 tavix_WorldToShadow1;
uniform highp mat4 tavix_WorldToShadow2;
uniform highp mat4 tavix_WorldToShadow3;
uniform highp vec4 _LightShadowData;
#ifdef SHADOWS_SPLIT_SPHERES
uniform highp vec4 tavix_ShadowSplitSpheres0;
uniform highp vec4 tavix_ShadowSplitSpheres1;
uniform highp vec4 tavix_ShadowSplitSpheres2;
uniform highp vec4 tavix_ShadowSplitSpheres3;
uniform highp vec4 tavix_ShadowSplitSqRadii;
#else
uniform highp mat4 tavix_MatrixV;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
#endif
// 1 lit, 1 - strength in full shadow; 1 beyond the last cascade.
mediump float ShadowAttenuation(highp vec3 p)
{
#ifdef SHADOWS_SPLIT_SPHERES
    highp vec3 d0 = p - tavix_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = p - tavix_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = p - tavix_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = p - tavix_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), tavix_ShadowSplitSqRadii));
    highp vec4 weights = inside;
    weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
#else
    highp float z = -(tavix_MatrixV * vec4(p, 1.0)).z;
    highp vec4 weights = vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
#endif
    highp vec4 world = vec4(p, 1.0);
    highp vec4 coord = (tavix_WorldToShadow0 * world) * weights.x + (tavix_WorldToShadow1 * world) * weights.y +
                       (tavix_WorldToShadow2 * world) * weights.z + (tavix_WorldToShadow3 * world) * weights.w;
    // No cascade, or one beyond the count (its matrix is zero).
    if (coord.w <= 0.0)
        return 1.0;
    mediump float lit = textureProj(_ShadowMapTexture, coord);
    return _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
}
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
