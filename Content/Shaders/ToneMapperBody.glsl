// The tone operators (TONE_PASS). Fixed: 6 an exposure curve 1 - exp(-c e); 5 a photographic curve
// on the luminance, L e / (1 + L e); 8 the same per channel; 7 a filmic curve (display gamma
// included) of c e; 4 the user curve baked into _CurveTex over 0 .. 1 / _RangeScale. Adaptive: 1 writes
// the log luminance, 9 halves it (a 2 x 2 mean), 3 writes the mean's exponential into the adapted
// texture and 2 moves it there by 1 - exp(-_AdaptSpeed / 30) a frame (a blend with the previous
// content); 0 and 10 map the luminance scaled by the key over the adapted one, 10 with the white.
uniform highp float _Exposure;
uniform highp float _RangeScale;
uniform mediump sampler2D _CurveTex;
uniform highp float _AdaptSpeed;
uniform highp vec4 _ToneParameters;
uniform highp sampler2D _AdaptedLumTex;
const highp float kLogDelta = 0.0001;
const highp float kFrameRate = 30.0;
const highp float kDarkest = 0.0001;
void main()
{
    highp vec4 c = texture(_MainTex, uv);
    highp float luminance = max(Brightness(c.rgb), kDarkest);
#if TONE_PASS == 1
    // The square holds red and green only (two-channel where the device renders it): the luminance
    // from those two, weighed back to the full scale (exact for grey).
    highp float logLuminance = log(dot(c.rg, vec2(0.299, 0.587)) / 0.886 + kLogDelta);
    fragmentColor = vec4(logLuminance, logLuminance, 0.0, 1.0);
#elif TONE_PASS == 9
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    fragmentColor = 0.25 * (texture(_MainTex, uv + texel * vec2(0.5, 0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, 0.5)) +
                            texture(_MainTex, uv + texel * vec2(0.5, -0.5)) + texture(_MainTex, uv + texel * vec2(-0.5, -0.5)));
#elif TONE_PASS == 2 || TONE_PASS == 3
    highp float measured = exp(texture(_MainTex, vec2(0.5)).r);
#if TONE_PASS == 2
    fragmentColor = vec4(measured, measured, 0.0, 1.0 - exp(-_AdaptSpeed / kFrameRate));
#else
    fragmentColor = vec4(measured, measured, 0.0, 1.0);
#endif
#elif TONE_PASS == 0 || TONE_PASS == 10
    highp float adapted = max(texture(_AdaptedLumTex, vec2(0.5)).r, kDarkest);
    highp float scaled = luminance * _ToneParameters.x / adapted;
#if TONE_PASS == 10
    highp float mapped = scaled * (1.0 + scaled / _ToneParameters.w) / (1.0 + scaled);
#else
    highp float mapped = scaled / (1.0 + scaled);
#endif
    fragmentColor = vec4(c.rgb * (mapped / luminance), c.a);
#elif TONE_PASS == 4
    // Texel i holds the curve at i / 255 of the range: its centre is (i + 0.5) / 256.
    highp float u = clamp(luminance * _RangeScale, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
    fragmentColor = vec4(c.rgb * (texture(_CurveTex, vec2(u, 0.5)).r / luminance), c.a);
#elif TONE_PASS == 5
    highp float exposed = luminance * _Exposure;
    fragmentColor = vec4(c.rgb * (exposed / (1.0 + exposed) / luminance), c.a);
#elif TONE_PASS == 6
    fragmentColor = vec4(1.0 - exp(-c.rgb * _Exposure), c.a);
#elif TONE_PASS == 7
    highp vec3 x = max(c.rgb * _Exposure - 0.004, vec3(0.0));
    fragmentColor = vec4((x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06), c.a);
#else
    highp vec3 exposed = c.rgb * _Exposure;
    fragmentColor = vec4(exposed / (1.0 + exposed), c.a);
#endif
}
