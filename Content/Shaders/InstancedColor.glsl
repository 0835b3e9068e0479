#version 300 es
// Instanced flat colour (read by the instancing tests; the content builder takes no uniform blocks
// yet, so no .shader lists it): each instance takes its colour and its object-to-world matrix from the
// instancing buffer; a draw's first instance arrives in tavix_BaseInstanceID (+ 0.5, so the float
// truncates to the right element).

#ifdef VERTEX
#define TAVIX_INSTANCES 64
in highp vec4 in_POSITION0;
uniform highp mat4 tavix_MatrixVP;
uniform highp float tavix_BaseInstanceID;
layout(std140) uniform TavixInstancingColor
{
    highp mat4 tavix_ObjectToWorldArray[TAVIX_INSTANCES];
    lowp vec4 _ColorArray[TAVIX_INSTANCES];
};
flat out lowp vec4 instanceColor;
void main()
{
    int instance = int(tavix_BaseInstanceID) + gl_InstanceID;
    instanceColor = _ColorArray[instance];
    gl_Position = tavix_MatrixVP * (tavix_ObjectToWorldArray[instance] * in_POSITION0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
flat in lowp vec4 instanceColor;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = instanceColor;
}
#endif
