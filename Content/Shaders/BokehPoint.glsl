// One appended bokeh point, 28 bytes: its place in the picture (0..1), colour, radius in target
// texels and brightness; the points buffer of the lens-blur effect is made with this stride.
struct BokehPoint
{
    highp float x;
    highp float y;
    highp float r;
    highp float g;
    highp float b;
    highp float radius;
    highp float strength;
};
layout(std430, binding = 1) buffer _BokehPoints
{
    BokehPoint bokehPoints[];
};
