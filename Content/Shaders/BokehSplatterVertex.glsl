// The bokeh sprites: one point per appended entry, its size the point's radius by the size factor,
// its colour spread over its width.
uniform highp vec4 _BokehParams;
const highp float kSpriteShare = 0.25;
// A procedural draw feeds no vertices: the position input is declared for the loader only.
in highp vec4 in_POSITION0;
out mediump vec4 pointColour;
void main()
{
    BokehPoint point = bokehPoints[gl_VertexID];
    highp float size = max(point.radius * _BokehParams.x * BOKEH_SCALE, 1.0);
    gl_Position = vec4(point.x * 2.0 - 1.0, point.y * 2.0 - 1.0, 0.0, 1.0);
    gl_PointSize = size;
    pointColour = vec4(vec3(point.r, point.g, point.b) * point.strength * kSpriteShare / size, 1.0);
}
