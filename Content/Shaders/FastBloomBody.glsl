// The optimized glow (FAST_PASS): 0 adds the glow in _BloomTex times _Parameters.w over the picture;
// 1 shrinks with four taps one texel out and keeps what lies above _Parameters.z; 2 and 3 blur along y
// and x with a seven-tap Gaussian, 4 and 5 with a seven-tap box, the taps _Parameters.x texels apart.
uniform mediump sampler2D _BloomTex;
uniform highp vec4 _Parameters;
#if FAST_PASS == 2 || FAST_PASS == 3
const mediump float kWeights[4] = float[4](0.324, 0.232, 0.0855, 0.0205);
#else
const mediump float kWeights[4] = float[4](1.0 / 7.0, 1.0 / 7.0, 1.0 / 7.0, 1.0 / 7.0);
#endif
#if FAST_PASS == 2 || FAST_PASS == 4
const highp vec2 kAxis = vec2(0.0, 1.0);
#else
const highp vec2 kAxis = vec2(1.0, 0.0);
#endif
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
#if FAST_PASS == 0
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(picture.rgb + texture(_BloomTex, uv).rgb * _Parameters.w, picture.a);
#elif FAST_PASS == 1
    mediump vec4 c = 0.25 * (texture(_MainTex, uv + texel) + texture(_MainTex, uv - texel) + texture(_MainTex, uv + texel * vec2(1.0, -1.0)) +
                             texture(_MainTex, uv + texel * vec2(-1.0, 1.0)));
    fragmentColor = max(c - _Parameters.z, vec4(0.0));
#else
    highp vec2 step = kAxis * texel * _Parameters.x;
    mediump vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 4; ++i)
        sum += (texture(_MainTex, uv + step * float(i)) + texture(_MainTex, uv - step * float(i))) * kWeights[i];
    fragmentColor = sum;
#endif
}
