// The glow's blends (BLEND_PASS). The glow is the blit source, the picture _SecondTex: 0 screens and
// 1 adds the glow times _Intensity over the picture; 2 shrinks with four taps half a texel out (a 2 x 2
// box when halving); 3 multiplies by the mask in _SecondTex; 4 keeps the brighter of picture and
// glow; 5 shows the glow alone; 7 writes the mask for a multiplying blend (the target is its own
// source); 9 writes the source times _Intensity for an adding blend; 10 writes the source for a
// maximum blend (the accumulation of the glow's iterations). 6 and 8 are plain copies.
uniform mediump sampler2D _SecondTex;
uniform mediump float _Intensity;
void main()
{
#if BLEND_PASS == 2
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    fragmentColor = 0.25 * (texture(_MainTex, uv + texel * vec2(0.5, 0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, 0.5)) +
                            texture(_MainTex, uv + texel * vec2(0.5, -0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, -0.5)));
#elif BLEND_PASS == 7
    fragmentColor = texture(_SecondTex, uv);
#else
    mediump vec4 glow = texture(_MainTex, uv);
#if BLEND_PASS == 0 || BLEND_PASS == 1 || BLEND_PASS == 4
    mediump vec4 picture = texture(_SecondTex, uv);
#endif
#if BLEND_PASS == 0
    fragmentColor = vec4(1.0 - (1.0 - picture.rgb) * (1.0 - clamp(glow.rgb * _Intensity, 0.0, 1.0)), picture.a);
#elif BLEND_PASS == 1
    fragmentColor = vec4(picture.rgb + glow.rgb * _Intensity, picture.a);
#elif BLEND_PASS == 3
    fragmentColor = glow * texture(_SecondTex, uv);
#elif BLEND_PASS == 4
    fragmentColor = vec4(max(picture.rgb, glow.rgb * _Intensity), picture.a);
#elif BLEND_PASS == 5 || BLEND_PASS == 9
    fragmentColor = glow * _Intensity;
#else
    fragmentColor = glow;
#endif
#endif
}
