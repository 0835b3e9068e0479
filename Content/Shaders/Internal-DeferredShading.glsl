#version 300 es
// Deferred shading, one light: each pixel takes its world position from the depth texture, its normal
// from the normals target and its albedo from G-buffer target 0 (none for the legacy light buffer,
// which holds light alone), and gets the light's diffuse share as the forward add pass would give
// it. Added for a high-dynamic-range target; multiplied in as exp2(-light) otherwise.

#ifdef VERTEX
#include "PositionVertex.glsl"
#endif

#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform mediump float _UseGBufferAlbedo;
out mediump vec4 fragmentColor;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
#include "DeferredPosition.glsl"
uniform highp vec4 _DeferredTargetTexel;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
highp vec2 DeferredScreenUV()
{
    return gl_FragCoord.xy * _DeferredTargetTexel.xy;
}
// A directional light's shadow: its cascaded map, or the screen-space mask collected from it.
#if defined(DIRECTIONAL) && defined(SHADOWS_DEPTH)
#define DIRECTIONAL_SHADOWS
uniform highp mat4 _CameraWorldToView;
highp float ShadowViewDepth(highp vec3 p)
{
    return -(_CameraWorldToView * vec4(p, 1.0)).z;
}
#include "DirectionalShadowMap.glsl"
#elif defined(DIRECTIONAL) && defined(SHADOWS_SCREEN)
#define DIRECTIONAL_SHADOWS
uniform mediump sampler2D _ShadowMapTexture;
mediump float ShadowAttenuation(highp vec3 p)
{
    return texture(_ShadowMapTexture, DeferredScreenUV()).r;
}
#endif
#include "LitLocalLight.glsl"
mediump vec3 DeferredLightAt(highp vec2 uv)
{
    highp vec3 position = DeferredWorldAt(uv, DeferredClipDepth(texture(_CameraDepthTexture, uv).r));
    mediump vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - position * _WorldSpaceLightPos0.w);
    return _LightColor0.rgb * max(0.0, dot(normal, toLight)) * LocalLightFalloff(position) * ShadowAttenuation(position);
}
void main()
{
    highp vec2 uv = DeferredScreenUV();
    mediump vec3 albedo = mix(vec3(1.0), texture(_CameraGBufferTexture0, uv).rgb, _UseGBufferAlbedo);
    mediump vec3 light = albedo * DeferredLightAt(uv);
#ifdef TAVIX_HDR_ON
    fragmentColor = vec4(light, 0.0);
#else
    fragmentColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
