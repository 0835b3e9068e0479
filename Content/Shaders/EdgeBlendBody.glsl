// A luminance-edge blend: where the four neighbours EDGE_REACH texels out and the texel itself
// differ in brightness by more than the thresholds (THRESHOLD_MIN, THRESHOLD of the brightest; the
// pass file defines them and SHARPNESS), the texel moves towards their mean in
// proportion to that contrast; flat regions stay as they are.
void main()
{
    highp vec2 texel = EDGE_REACH / vec2(textureSize(_MainTex, 0));
    mediump vec4 centre = texture(_MainTex, uv);
    mediump vec4 north = texture(_MainTex, uv + vec2(0.0, texel.y));
    mediump vec4 south = texture(_MainTex, uv - vec2(0.0, texel.y));
    mediump vec4 east = texture(_MainTex, uv + vec2(texel.x, 0.0));
    mediump vec4 west = texture(_MainTex, uv - vec2(texel.x, 0.0));
    mediump vec4 brightness = vec4(Brightness(north.rgb), Brightness(south.rgb), Brightness(east.rgb), Brightness(west.rgb));
    mediump float own = Brightness(centre.rgb);
    mediump float most = max(own, max(max(brightness.x, brightness.y), max(brightness.z, brightness.w)));
    mediump float least = min(own, min(min(brightness.x, brightness.y), min(brightness.z, brightness.w)));
    mediump float contrast = most - least;
    if (contrast < max(float(THRESHOLD_MIN), float(THRESHOLD) * most))
    {
        fragmentColor = centre;
        return;
    }
    mediump vec4 mean = (centre + north + south + east + west) * 0.2;
    fragmentColor = mix(centre, mean, clamp(contrast * float(SHARPNESS), 0.0, 1.0));
}
