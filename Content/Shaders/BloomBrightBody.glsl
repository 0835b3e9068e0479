// The glow's threshold (BRIGHT_PASS): what lies above _Threshold per channel. 0 cuts alpha too (the
// flares' level on every channel); 1 keeps the picture's alpha (the weighted glow threshold).
uniform highp vec4 _Threshold;
void main()
{
    mediump vec4 c = texture(_MainTex, uv);
#if BRIGHT_PASS == 0
    fragmentColor = max(c - _Threshold, vec4(0.0));
#else
    fragmentColor = vec4(max(c.rgb - _Threshold.rgb, vec3(0.0)), c.a);
#endif
}
