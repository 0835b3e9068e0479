// The channel shift (ABERRATION_PASS): 0 shrinks the picture for the corner blur (a 2 x 2 mean);
// 1 samples red towards and blue away from the centre by _ChromaticAberration times the cubed
// distance; 2 does that for red and spreads green and blue over taps along the radius between
// _BlurDistance.x and .y (1/512 units times _AxialAberration), each weighed down by its luminance
// difference times _Luminance.
uniform highp float _ChromaticAberration;
uniform highp float _AxialAberration;
uniform highp vec4 _BlurDistance;
uniform highp float _Luminance;
const highp float kShiftScale = 0.125;
const int kAxialTaps = 6;
void main()
{
#if ABERRATION_PASS == 0
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    fragmentColor = 0.25 * (texture(_MainTex, uv + texel * vec2(0.5, 0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, 0.5)) +
                            texture(_MainTex, uv + texel * vec2(0.5, -0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, -0.5)));
#else
    highp vec2 d = uv - 0.5;
    highp vec2 shift = d * dot(d, d) * _ChromaticAberration * kShiftScale;
    mediump vec4 c = texture(_MainTex, uv);
    c.r = texture(_MainTex, uv - shift).r;
#if ABERRATION_PASS == 1
    c.b = texture(_MainTex, uv + shift).b;
#else
    highp vec2 axis = normalize(d + vec2(1e-5)) * (_AxialAberration / 512.0);
    mediump float centre = Brightness(c.rgb);
    mediump vec2 sum = c.gb;
    mediump float weights = 1.0;
    for (int i = 0; i < kAxialTaps; ++i)
    {
        highp float t = mix(_BlurDistance.x, _BlurDistance.y, float(i) / float(kAxialTaps - 1));
        mediump vec4 tap = texture(_MainTex, uv + axis * t);
        mediump float w = 1.0 / (1.0 + abs(Brightness(tap.rgb) - centre) * _Luminance);
        sum += tap.gb * w;
        weights += w;
    }
    c.gb = sum / weights;
#endif
    fragmentColor = c;
#endif
}
