// Fog, fragment side (for a program's FRAGMENT block to include): the colour blends towards fogColor by the
// factor of the render settings' mode, from tavix_FogParams (exponential-squared and exponential densities,
// then the linear fog's -1 / (end - start) and end / (end - start)).
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
uniform highp vec4 tavix_FogParams;
in highp float fogDepth;
mediump vec3 ApplyFog(mediump vec3 color, mediump vec3 fogColor)
{
#if defined(FOG_LINEAR)
    highp float visible = fogDepth * tavix_FogParams.z + tavix_FogParams.w;
#elif defined(FOG_EXP)
    highp float visible = exp2(-tavix_FogParams.y * fogDepth);
#else
    highp float thickness = tavix_FogParams.x * fogDepth;
    highp float visible = exp2(-thickness * thickness);
#endif
    return mix(fogColor, color, clamp(visible, 0.0, 1.0));
}
#else
mediump vec3 ApplyFog(mediump vec3 color, mediump vec3 fogColor)
{
    return color;
}
#endif
