// Filmic grain (GRAIN_PASS). The noise of a grid quad runs across its one-texel window plus
// _NoiseTiling texels across the quad per channel; a noise value v gives the grain 2 (v - 128/255).
// The picture's brightness picks the dark (below the grey point), mid and bright weights from
// _MidGrey; the grain times _GrainAmount's weighted sum and _ChannelIntensities is added. 0 adds it
// directly; 2 stores the grain (128/255 + grain / 2) in a smaller texture and 1 adds that, upsampled.
uniform mediump sampler2D _NoiseTex;
uniform highp vec4 _NoiseTiling;
uniform highp vec4 _NoiseTex_TexelSize;
#if GRAIN_PASS == 1
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    mediump vec3 grain = (texture(_NoiseTex, uv).rgb - kNeutral) * 2.0;
    fragmentColor = vec4(GrainWeighted(picture.rgb, grain), picture.a);
}
#else
in highp vec2 noiseWindow;
in highp vec2 quadUv;
void main()
{
    highp vec3 grain;
    for (int c = 0; c < 3; ++c)
        grain[c] = (texture(_NoiseTex, noiseWindow + quadUv * _NoiseTiling[c] * _NoiseTex_TexelSize.xy)[c] - kNeutral) * 2.0;
#if GRAIN_PASS == 0
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(GrainWeighted(picture.rgb, grain), picture.a);
#else
    fragmentColor = vec4(grain * 0.5 + kNeutral, 1.0);
#endif
}
#endif
