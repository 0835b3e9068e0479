// A neighbourhood blend: the brightness gradient over the four neighbours NEIGHBOUR_REACH texels
// out, times the reach and strength values, decides how far the texel moves to their mean.
uniform mediump float _NeighbourOffsetScale;
uniform mediump float _NeighbourBlendStrength;
void main()
{
    highp vec2 texel = NEIGHBOUR_REACH / vec2(textureSize(_MainTex, 0));
    mediump vec4 centre = texture(_MainTex, uv);
    mediump vec4 north = texture(_MainTex, uv + vec2(0.0, texel.y));
    mediump vec4 south = texture(_MainTex, uv - vec2(0.0, texel.y));
    mediump vec4 east = texture(_MainTex, uv + vec2(texel.x, 0.0));
    mediump vec4 west = texture(_MainTex, uv - vec2(texel.x, 0.0));
    mediump vec2 gradient = vec2(Brightness(east.rgb) - Brightness(west.rgb), Brightness(north.rgb) - Brightness(south.rgb));
    mediump float weight = clamp(length(gradient) * _NeighbourOffsetScale * _NeighbourBlendStrength, 0.0, 1.0);
    fragmentColor = mix(centre, (north + south + east + west) * 0.25, weight);
}
