// A rotation around _CentreRadius.xy inside the ellipse of radii _CentreRadius.zw, fading to none at
// its rim. SWIRL_VORTEX 0 (twirl) turns by _Angle and mixes back to the picture by the fade; 1 (vortex)
// turns by _Angle times the fade.
uniform highp vec4 _CentreRadius;
uniform highp float _Angle;
void main()
{
    highp vec2 offset = uv - _CentreRadius.xy;
    highp float fade = 1.0 - min(1.0, length(offset / _CentreRadius.zw));
#if SWIRL_VORTEX == 0
    highp vec2 turned = vec2(cos(_Angle) * offset.x - sin(_Angle) * offset.y, sin(_Angle) * offset.x + cos(_Angle) * offset.y);
    highp vec2 moved = mix(offset, turned, fade);
#else
    highp float a = _Angle * fade;
    highp vec2 moved = vec2(cos(a) * offset.x - sin(a) * offset.y, sin(a) * offset.x + cos(a) * offset.y);
#endif
    fragmentColor = texture(_MainTex, _CentreRadius.xy + moved);
}
