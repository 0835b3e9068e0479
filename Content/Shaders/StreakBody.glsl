// The streak passes (STREAK_PASS); the including pass declares its inputs and names them by the
// STREAK_ macros: 2 starts the streaks
// from what lies above STREAK_THRESHOLD.x, times its gain .y and STREAK_TINT; 3 spreads one texel either
// way along the direction STREAK_OFFSETS.xy and sets the saturation; 1 stretches with seven equal taps
// STREAK_OFFSETS.xy times STREAK_STRETCH apart.
void main()
{
#if STREAK_PASS == 2
    mediump vec4 c = texture(_MainTex, uv);
    fragmentColor = max(c - STREAK_THRESHOLD.x, vec4(0.0)) * STREAK_THRESHOLD.y * STREAK_TINT;
#elif STREAK_PASS == 3
    highp vec2 step = STREAK_OFFSETS.xy / vec2(textureSize(_MainTex, 0));
    mediump vec4 c = (texture(_MainTex, uv - step) + 2.0 * texture(_MainTex, uv) + texture(_MainTex, uv + step)) * 0.25;
    fragmentColor = vec4(mix(vec3(Brightness(c.rgb)), c.rgb, STREAK_SATURATION), c.a);
#else
    highp vec2 step = STREAK_OFFSETS.xy * STREAK_STRETCH;
    mediump vec4 sum = vec4(0.0);
    for (int i = -3; i <= 3; ++i)
        sum += texture(_MainTex, uv + step * float(i));
    fragmentColor = sum / 7.0;
#endif
}
