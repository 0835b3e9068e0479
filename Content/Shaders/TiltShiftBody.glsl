// The tilt-shift blur: a disc of taps whose radius grows with the distance from the sharp area, a
// horizontal band (TILT_IRIS 0) or a circle (1); TILT_QUALITY 0..2 adds rings of taps. Alpha keeps
// the blur share, which the composite mixes by.
uniform mediump float _BlurSize;
uniform mediump float _BlurArea;
const int kTapsPerRing = 8;
mediump float BlurShare(highp vec2 at)
{
    highp vec2 centred = at * 2.0 - 1.0;
#if TILT_IRIS
    highp float distance = length(centred);
#else
    highp float distance = abs(centred.y);
#endif
    return clamp(distance * (1.0 + _BlurArea) - _BlurArea, 0.0, 1.0);
}
void main()
{
    mediump float share = BlurShare(uv);
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp float radius = max(_BlurSize, 0.0) * share;
    mediump vec3 sum = texture(_MainTex, uv).rgb;
    const int rings = TILT_QUALITY + 1;
    for (int ring = 1; ring <= rings; ++ring)
    {
        highp float reach = radius * float(ring) / float(rings);
        for (int k = 0; k < kTapsPerRing; ++k)
        {
            highp float angle = float(k) * (6.28318531 / float(kTapsPerRing));
            sum += texture(_MainTex, uv + vec2(cos(angle), sin(angle)) * reach * texel).rgb;
        }
    }
    fragmentColor = vec4(sum / float(1 + rings * kTapsPerRing), share);
}
