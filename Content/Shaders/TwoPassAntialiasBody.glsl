// A two-pass filter: pass 0 keeps the colour and puts its brightness into alpha; passes 1 and 2
// blend across edges found in that alpha, pass 2 then sharpens what is not an edge.
const mediump float kEdgeContrast = 0.1;
const mediump float kBlendGain = 2.0;
const mediump float kSharpen = 1.5;
void main()
{
    mediump vec4 centre = texture(_MainTex, uv);
#if TWO_PASS == 0
    fragmentColor = vec4(centre.rgb, Brightness(centre.rgb));
#else
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    mediump vec4 north = texture(_MainTex, uv + vec2(0.0, texel.y));
    mediump vec4 south = texture(_MainTex, uv - vec2(0.0, texel.y));
    mediump vec4 east = texture(_MainTex, uv + vec2(texel.x, 0.0));
    mediump vec4 west = texture(_MainTex, uv - vec2(texel.x, 0.0));
    mediump float most = max(centre.a, max(max(north.a, south.a), max(east.a, west.a)));
    mediump float least = min(centre.a, min(min(north.a, south.a), min(east.a, west.a)));
    mediump float contrast = most - least;
    mediump vec3 mean = (centre.rgb + north.rgb + south.rgb + east.rgb + west.rgb) * 0.2;
    mediump vec3 colour = centre.rgb;
    if (contrast >= kEdgeContrast)
        colour = mix(centre.rgb, mean, clamp(contrast * kBlendGain, 0.0, 1.0));
#if TWO_PASS == 2
    else
        colour = centre.rgb + (centre.rgb - mean) * kSharpen;
#endif
    fragmentColor = vec4(colour, 1.0);
#endif
}
