// The light one deferred light gives the pixel under this fragment, without the surface's albedo:
// its world position from the depth texture, its normal from the normals target, the forward add
// pass's falloff, cone and shadow.
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraClipToWorld;
uniform highp vec4 _DeferredTargetTexel;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
#ifdef SPOT
uniform lowp sampler2D _LightTexture0;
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
highp vec2 DeferredScreenUV()
{
    return gl_FragCoord.xy * _DeferredTargetTexel.xy;
}
mediump vec3 DeferredLightAt(highp vec2 uv)
{
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec4 world = _CameraClipToWorld * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    highp vec3 position = world.xyz / world.w;
    mediump vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - position * _WorldSpaceLightPos0.w);
    mediump float attenuation = 1.0;
#ifndef DIRECTIONAL
    highp vec4 lightCoordinate = _LightMatrix0 * vec4(position, 1.0);
    attenuation = clamp(1.0 - dot(lightCoordinate.xyz, lightCoordinate.xyz), 0.0, 1.0);
#endif
#ifdef SPOT
    attenuation *= SpotCone(lightCoordinate);
#endif
    return _LightColor0.rgb * max(0.0, dot(normal, toLight)) * attenuation * ShadowAttenuation(position);
}
