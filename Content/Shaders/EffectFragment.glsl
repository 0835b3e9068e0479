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
