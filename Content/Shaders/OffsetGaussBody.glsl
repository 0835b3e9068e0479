// A one-direction seven-tap Gaussian blur; the step between taps is TAP_OFFSETS.xy in texture
// coordinates (the including pass declares the input and names it).
const mediump float kWeights[4] = float[4](0.324, 0.232, 0.0855, 0.0205);
void main()
{
    mediump vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 4; ++i)
        sum += (texture(_MainTex, uv + TAP_OFFSETS.xy * float(i)) + texture(_MainTex, uv - TAP_OFFSETS.xy * float(i))) * kWeights[i];
    fragmentColor = sum;
}
