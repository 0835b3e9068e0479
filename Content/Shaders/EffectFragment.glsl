// The shared head of the image effects' fragment stages.
precision mediump float;
uniform mediump sampler2D _MainTex;
in highp vec2 uv;
out mediump vec4 fragmentColor;
// The brightness of a colour as the grey effects weigh it.
mediump float Brightness(mediump vec3 colour)
{
    return dot(colour, vec3(0.299, 0.587, 0.114));
}
// The texel at uv and its four neighbours `reach` texels out: centre, north, south, east, west.
void Neighbourhood(highp float reach, out mediump vec4 taps[5])
{
    highp vec2 texel = reach / vec2(textureSize(_MainTex, 0));
    taps[0] = texture(_MainTex, uv);
    taps[1] = texture(_MainTex, uv + vec2(0.0, texel.y));
    taps[2] = texture(_MainTex, uv - vec2(0.0, texel.y));
    taps[3] = texture(_MainTex, uv + vec2(texel.x, 0.0));
    taps[4] = texture(_MainTex, uv - vec2(texel.x, 0.0));
}
