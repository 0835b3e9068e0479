// Darkens the picture towards its borders by _MaskStrength (the ghosts fade before the edges).
uniform mediump float _MaskStrength;
void main()
{
    highp vec2 d = abs(uv - 0.5) * 2.0;
    mediump float edge = smoothstep(0.5, 1.0, max(d.x, d.y));
    fragmentColor = texture(_MainTex, uv) * (1.0 - _MaskStrength * edge);
}
