// A bokeh sprite's shape at SPRITE_UV tints the colour its vertex stage handed on; added onto the target.
precision mediump float;
uniform mediump sampler2D _MainTex;
in mediump vec4 pointColour;
out mediump vec4 fragmentColor;
void main()
{
    mediump vec4 sprite = texture(_MainTex, SPRITE_UV);
    fragmentColor = vec4(pointColour.rgb * sprite.rgb * sprite.a, 0.0);
}
