// The focus blur's separable passes: seven taps along _LegacyOffsets (texture coordinates). The
// background blurs (FOCUS_BLUR 0 and 4) weight each tap by its circle so the sharp area does not
// bleed out; the foreground blurs (1 and 2) spread colour and circle alike; 3 combines the medium and
// low blurs by the medium circle.
uniform highp vec4 _LegacyOffsets;
uniform mediump sampler2D _TapLowBackground;
uniform mediump sampler2D _TapMedium;
uniform mediump sampler2D _TapHigh;
const highp float kWeights[4] = float[4](0.324, 0.232, 0.0855, 0.0205);
void main()
{
#if FOCUS_BLUR == 3
    mediump vec4 medium = texture(_TapMedium, uv);
    mediump vec4 low = texture(_TapLowBackground, uv);
    fragmentColor = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 2.0, 0.0, 1.0)), medium.a);
#else
    mediump vec4 centre = texture(_MainTex, uv);
#if FOCUS_BLUR == 0 || FOCUS_BLUR == 4
    highp vec3 sum = centre.rgb * kWeights[0] * centre.a;
    highp float weights = kWeights[0] * centre.a;
    for (int i = 1; i < 4; ++i)
    {
        mediump vec4 a = texture(_MainTex, uv + _LegacyOffsets.xy * float(i));
        mediump vec4 b = texture(_MainTex, uv - _LegacyOffsets.xy * float(i));
        sum += (a.rgb * a.a + b.rgb * b.a) * kWeights[i];
        weights += (a.a + b.a) * kWeights[i];
    }
    fragmentColor = vec4(weights > 0.0 ? sum / weights : centre.rgb, centre.a);
#else
    mediump vec4 sum = centre * kWeights[0];
    for (int i = 1; i < 4; ++i)
        sum += (texture(_MainTex, uv + _LegacyOffsets.xy * float(i)) + texture(_MainTex, uv - _LegacyOffsets.xy * float(i))) * kWeights[i];
    fragmentColor = sum;
#endif
#endif
}
