// A rotation around _CentreRadius.xy inside the ellipse of radii _CentreRadius.zw, fading to none at
// its rim. SWIRL_VORTEX 0 (twirl) turns by _Angle and mixes back to the picture by the fade; 1 (vortex)
// turns by _Angle times the fade.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D _MainTex;
in highp vec2 uv;
out mediump vec4 fragmentColor;
// The brightness of a colour as the grey effects weigh it.
mediump float Brightness(mediump vec3 colour)
{
    return dot(colour, vec3(0.299, 0.587, 0.114));
}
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
#endif
