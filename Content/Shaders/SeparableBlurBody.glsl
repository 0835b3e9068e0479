// The separable blur's five passes (BLUR_PASS): 0 shrinks with four bilinear taps half a texel out;
// 1 and 2 spread across and along with a seven-tap Gaussian kernel, 3 and 4 with a seven-tap box;
// the step between taps is _BlurParameters.x source texels.
uniform highp vec4 _BlurParameters;
#if BLUR_PASS == 1 || BLUR_PASS == 3
const highp vec2 kAxis = vec2(1.0, 0.0);
#else
const highp vec2 kAxis = vec2(0.0, 1.0);
#endif
#if BLUR_PASS == 1 || BLUR_PASS == 2
const mediump float kWeights[4] = float[4](0.324, 0.232, 0.0855, 0.0205);
#else
const mediump float kWeights[4] = float[4](1.0 / 7.0, 1.0 / 7.0, 1.0 / 7.0, 1.0 / 7.0);
#endif
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
#if BLUR_PASS == 0
    fragmentColor = 0.25 * (texture(_MainTex, uv + texel * vec2(0.5, 0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, 0.5)) +
                            texture(_MainTex, uv + texel * vec2(0.5, -0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, -0.5)));
#else
    highp vec2 step = kAxis * texel * _BlurParameters.x;
    mediump vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 4; ++i)
        sum += (texture(_MainTex, uv + step * float(i)) + texture(_MainTex, uv - step * float(i))) * kWeights[i];
    fragmentColor = sum;
#endif
}
