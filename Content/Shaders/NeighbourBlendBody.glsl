// A neighbourhood blend: the brightness gradient over the four neighbours NEIGHBOUR_REACH texels
// out, times the reach and strength values, decides how far the texel moves to their mean.
uniform mediump float _NeighbourOffsetScale;
uniform mediump float _NeighbourBlendStrength;
void main()
{
    mediump vec4 taps[5];
    Neighbourhood(NEIGHBOUR_REACH, taps);
    mediump vec2 gradient = vec2(Brightness(taps[3].rgb) - Brightness(taps[4].rgb), Brightness(taps[1].rgb) - Brightness(taps[2].rgb));
    mediump float weight = clamp(length(gradient) * _NeighbourOffsetScale * _NeighbourBlendStrength, 0.0, 1.0);
    fragmentColor = mix(taps[0], (taps[1] + taps[2] + taps[3] + taps[4]) * 0.25, weight);
}
