// A luminance-edge blend: where the four neighbours EDGE_REACH texels out and the texel itself
// differ in brightness by more than the thresholds (THRESHOLD_MIN, THRESHOLD of the brightest; the
// pass file defines them and SHARPNESS), the texel moves towards their mean in
// proportion to that contrast; flat regions stay as they are.
void main()
{
    mediump vec4 taps[5];
    Neighbourhood(EDGE_REACH, taps);
    mediump float most = 0.0;
    mediump float least = 1.0;
    mediump vec4 mean = vec4(0.0);
    for (int i = 0; i < 5; ++i)
    {
        mediump float brightness = Brightness(taps[i].rgb);
        most = max(most, brightness);
        least = min(least, brightness);
        mean += taps[i] * 0.2;
    }
    mediump float contrast = most - least;
    if (contrast < max(float(THRESHOLD_MIN), float(THRESHOLD) * most))
        fragmentColor = taps[0];
    else
        fragmentColor = mix(taps[0], mean, clamp(contrast * float(SHARPNESS), 0.0, 1.0));
}
