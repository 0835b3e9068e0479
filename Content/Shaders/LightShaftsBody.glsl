// The sun shafts (SHAFT_PASS): 2 and 3 extract what lies above _Threshold where the sky shows (2: the
// depth at the far plane; 3: the picture matching the sky alone in _SkyboxTex), faded by distance
// from the sun at _SunPosition.xy as clamp(_SunPosition.w - distance, 0, 1); 1 blurs towards the sun
// with six taps, the step the way to the sun times _ShaftBlurRadius.xy; 0 screens and 4 adds the
// shafts in _SecondTex times _SunColor over the picture.
uniform mediump sampler2D _SecondTex;
uniform mediump sampler2D _SkyboxTex;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ShaftBlurRadius;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _SunColor;
const int kRadialTaps = 6;
const highp float kFarDepth = 0.99999;
const highp float kSkyMatch = 0.02;
void main()
{
#if SHAFT_PASS == 0 || SHAFT_PASS == 4
    mediump vec4 picture = texture(_MainTex, uv);
    mediump vec3 shafts = clamp(texture(_SecondTex, uv).rgb * _SunColor.rgb, 0.0, 1.0);
#if SHAFT_PASS == 0
    fragmentColor = vec4(1.0 - (1.0 - picture.rgb) * (1.0 - shafts), picture.a);
#else
    fragmentColor = vec4(picture.rgb + shafts, picture.a);
#endif
#elif SHAFT_PASS == 1
    highp vec2 step = (_SunPosition.xy - uv) * _ShaftBlurRadius.xy;
    mediump vec4 sum = vec4(0.0);
    for (int i = 0; i < kRadialTaps; ++i)
        sum += texture(_MainTex, uv + step * float(i));
    fragmentColor = sum / float(kRadialTaps);
#else
    mediump vec4 c = texture(_MainTex, uv);
#if SHAFT_PASS == 2
    mediump float sky = texture(_CameraDepthTexture, uv).r > kFarDepth ? 1.0 : 0.0;
#else
    mediump float sky = distance(c.rgb, texture(_SkyboxTex, uv).rgb) < kSkyMatch ? 1.0 : 0.0;
#endif
    highp float fade = clamp(_SunPosition.w - distance(_SunPosition.xy, uv), 0.0, 1.0);
    fragmentColor = vec4(max(c.rgb - _Threshold.rgb, vec3(0.0)) * sky * fade, 1.0);
#endif
}
