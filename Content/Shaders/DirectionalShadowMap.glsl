// The main directional light's cascaded map for the fragment stage (SHADOWS_DEPTH): the cascade picked
// by split sphere (SHADOWS_SPLIT_SPHERES) or by the view depth of p, which the includer's
// ShadowViewDepth(p) gives. 1 lit, 1 - strength in full shadow; 1 beyond the last cascade.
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
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
#endif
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
    highp float z = ShadowViewDepth(p);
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
