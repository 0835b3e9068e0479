// Filmic grain for devices with compute (FRAMES_PASS): the noise window moves on by _FrameIndex
// (golden-ratio steps) and covers one noise texel per target pixel. 0 colour and 1 monochrome grain
// added directly, 2 colour and 3 monochrome grain stored as 128/255 + grain / 2, 4 adds the stored
// grain. Weights as the standard grain: dark, mid and bright from _MidGrey and _GrainAmount.
uniform mediump sampler2D _NoiseTex;
uniform highp float _FrameIndex;
uniform highp vec4 _NoiseTex_TexelSize;
const highp vec2 kFrameStep = vec2(0.618034, 0.381966);
const highp float kTexelsPerQuad = 64.0;
#if FRAMES_PASS == 4
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(GrainWeighted(picture.rgb, (texture(_NoiseTex, uv).rgb - kNeutral) * 2.0), picture.a);
}
#else
in highp vec2 noiseWindow;
in highp vec2 quadUv;
void main()
{
    highp vec2 at = fract(noiseWindow + kFrameStep * _FrameIndex) + quadUv * kTexelsPerQuad * _NoiseTex_TexelSize.xy;
    mediump vec3 noise = texture(_NoiseTex, at).rgb;
#if FRAMES_PASS == 1 || FRAMES_PASS == 3
    noise = vec3(noise.r);
#endif
    mediump vec3 grain = (noise - kNeutral) * 2.0;
#if FRAMES_PASS <= 1
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(GrainWeighted(picture.rgb, grain), picture.a);
#else
    fragmentColor = vec4(grain * 0.5 + kNeutral, 1.0);
#endif
}
#endif
