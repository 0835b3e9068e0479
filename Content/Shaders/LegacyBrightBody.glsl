// The legacy threshold: what lies above _BrightThreshold.x, times the gain .y, masked by the source
// alpha as far as _AlphaMask says.
uniform highp vec4 _BrightThreshold;
uniform mediump float _AlphaMask;
void main()
{
    mediump vec4 c = texture(_MainTex, uv);
    mediump vec3 bright = max(c.rgb - _BrightThreshold.x, vec3(0.0)) * _BrightThreshold.y;
    fragmentColor = vec4(bright * mix(1.0, c.a, _AlphaMask), c.a);
}
