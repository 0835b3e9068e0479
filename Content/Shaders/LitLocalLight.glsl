// A local light's falloff, cone and shadow for the fragment stage (after _LightMatrix0): SpotCone over the cookie (SPOT), the
// shadow attenuation from a spot's map (SHADOWS_DEPTH) or a point light's distance cube (SHADOWS_CUBE). An includer that
// gave a directional light its own ShadowAttenuation defines DIRECTIONAL_SHADOWS first.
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
#if defined(SHADOWS_DEPTH) && !defined(DIRECTIONAL)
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
#elif !defined(DIRECTIONAL_SHADOWS)
mediump float ShadowAttenuation(highp vec3 p)
{
    return 1.0;
}
#endif
// The light's reach at p: the falloff to its range and (SPOT) its cone; 1 for a directional light.
mediump float LocalLightFalloff(highp vec3 p)
{
    mediump float attenuation = 1.0;
#ifndef DIRECTIONAL
    highp vec4 lightCoordinate = _LightMatrix0 * vec4(p, 1.0);
    attenuation = clamp(1.0 - dot(lightCoordinate.xyz, lightCoordinate.xyz), 0.0, 1.0);
#endif
#ifdef SPOT
    attenuation *= SpotCone(lightCoordinate);
#endif
    return attenuation;
}
