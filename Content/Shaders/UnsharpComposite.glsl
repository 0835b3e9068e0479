#version 300 es
// The unsharp mask: the picture pushed away from its blurred copy by _Intensity where their
// brightness differs by at least _BrightThreshold.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _BlurredTex;
uniform mediump float _Intensity;
uniform mediump float _BrightThreshold;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump vec4 blurred = texture(_BlurredTex, uv);
    mediump vec3 difference = colour.rgb - blurred.rgb;
    mediump float enhance = step(_BrightThreshold, abs(Brightness(difference)));
    fragmentColor = vec4(colour.rgb + difference * _Intensity * enhance, colour.a);
}
#endif
