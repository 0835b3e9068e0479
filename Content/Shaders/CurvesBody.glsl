// Each channel through its response row (0 red, 1 green, 2 blue of a 256-wide lookup), with
// CURVES_DEPTH blended towards the far responses by the depth curve at the scene depth; then the
// saturation around the brightness.
// The depth pass file declares _DepthLookup, _RgbDepthLookup and _CameraDepthTexture.
uniform mediump sampler2D _RgbLookup;
uniform mediump float _Saturation;
const highp float kLookupScale = 255.0 / 256.0;
const highp float kLookupOffset = 0.5 / 256.0;
mediump vec3 Responses(mediump sampler2D lookup, mediump vec3 colour)
{
    highp vec3 at = colour * kLookupScale + kLookupOffset;
    return vec3(texture(lookup, vec2(at.r, 0.125)).r, texture(lookup, vec2(at.g, 0.375)).g, texture(lookup, vec2(at.b, 0.625)).b);
}
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump vec3 corrected = Responses(_RgbLookup, colour.rgb);
#ifdef CURVES_DEPTH
    highp float depth = texture(_CameraDepthTexture, uv).r;
    mediump float far = texture(_DepthLookup, vec2(depth * kLookupScale + kLookupOffset, 0.5)).r;
    corrected = mix(corrected, Responses(_RgbDepthLookup, colour.rgb), far);
#endif
    mediump float brightness = Brightness(corrected);
    fragmentColor = vec4(mix(vec3(brightness), corrected, _Saturation), colour.a);
}
