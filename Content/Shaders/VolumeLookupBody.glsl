// The colour looked up in the volume (red, green, blue along its three axes) at scale and offset
// that land on texel centres; with VOLUME_LINEAR 1 the lookup is made on the gamma-encoded colour.
uniform mediump sampler3D _LutTex;
uniform highp float _LutScale;
uniform highp float _LutOffset;
const mediump float kGamma = 2.2;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump vec3 at = colour.rgb;
#if VOLUME_LINEAR == 1
    at = pow(at, vec3(1.0 / kGamma));
#endif
    mediump vec3 mapped = texture(_LutTex, at * _LutScale + _LutOffset).rgb;
#if VOLUME_LINEAR == 1
    mapped = pow(mapped, vec3(kGamma));
#endif
    fragmentColor = vec4(mapped, colour.a);
}
