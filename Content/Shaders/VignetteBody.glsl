// The vignette: towards the corners the blurred picture in _VignetteTex is mixed in by _CornerBlur
// and the colour falls off as 1 / (1 + r _Intensity), r the squared distance from the centre scaled
// to 1 at the corners.
uniform mediump sampler2D _VignetteTex;
uniform mediump float _Intensity;
uniform mediump float _CornerBlur;
void main()
{
    highp vec2 d = uv - 0.5;
    highp float r = dot(d, d) * 2.0;
    mediump vec4 c = mix(texture(_MainTex, uv), texture(_VignetteTex, uv), clamp(r * _CornerBlur, 0.0, 1.0));
    fragmentColor = vec4(c.rgb / (1.0 + r * _Intensity), c.a);
}
