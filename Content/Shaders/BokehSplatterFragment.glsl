// The sprite's shape tints the point's colour, added onto the target.
precision mediump float;
uniform mediump sampler2D _MainTex;
in mediump vec4 pointColour;
out mediump vec4 fragmentColor;
void main()
{
    mediump vec4 sprite = texture(_MainTex, gl_PointCoord);
    fragmentColor = vec4(pointColour.rgb * sprite.rgb * sprite.a, 0.0);
}
