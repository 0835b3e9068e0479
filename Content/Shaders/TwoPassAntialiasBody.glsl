// A two-pass filter: pass 0 keeps the colour and puts its brightness into alpha; passes 1 and 2
// blend across edges found in that alpha, pass 2 then sharpens what is not an edge.
const mediump float kEdgeContrast = 0.1;
const mediump float kBlendGain = 2.0;
const mediump float kSharpen = 1.5;
void main()
{
#if TWO_PASS == 0
    mediump vec4 centre = texture(_MainTex, uv);
    fragmentColor = vec4(centre.rgb, Brightness(centre.rgb));
#else
    mediump vec4 taps[5];
    Neighbourhood(1.0, taps);
    mediump float most = 0.0;
    mediump float least = 1.0;
    mediump vec3 mean = vec3(0.0);
    for (int i = 0; i < 5; ++i)
    {
        most = max(most, taps[i].a);
        least = min(least, taps[i].a);
        mean += taps[i].rgb * 0.2;
    }
    mediump float contrast = most - least;
    mediump vec3 colour = taps[0].rgb;
    if (contrast >= kEdgeContrast)
        colour = mix(colour, mean, clamp(contrast * kBlendGain, 0.0, 1.0));
#if TWO_PASS == 2
    else
        colour += (colour - mean) * kSharpen;
#endif
    fragmentColor = vec4(colour, 1.0);
#endif
}
